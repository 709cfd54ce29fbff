// The block scanner's bits, on SSE2 and on AVX2: the raw masks and the
// quick bits of windows drawn from the bytes the rules look at, against a
// reading of the same bytes one at a time; and what FieldStructure makes of
// the quick bits on windows whose shape is known.
#include "delimfae/reading/blockscan.h"
#include "delimfae/reading/cpu.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

using reading::QuickBits;
using reading::RawMasks;

// The masks from their definitions, a byte at a time. before is the byte
// before the window (0: the window's first byte starts a field).
QuickBits referenceBits(const uint8_t* p, uint8_t before, bool bComma) {
    const uint8_t delim = bComma ? ',' : '\t';
    auto isStop = [&](uint8_t b) { return b == delim || b == '\r' || b == '\n'; };
    QuickBits q{0, 0, 0, 0};
    for (int i = 0; i < 32; ++i) {
        const uint8_t b = p[i];
        const uint8_t prev = i > 0 ? p[i - 1] : before;
        const bool prevStop = i > 0 ? isStop(prev) : (before == 0 || isStop(before));
        const bool prevQuote = prev == '"' && (i > 0 || before != 0);
        const uint32_t bit = 1u << i;
        if (isStop(b))
            q.stop |= bit;
        if (b == '"')
            q.quote |= bit;
        if (b == '"' && !prevStop && !prevQuote)
            q.opener |= bit;
        if (b == '\r' || b == '\n' || (prevQuote && !isStop(b) && b != '"') ||
            (bComma && b == ' ' && prevStop))
            q.outside |= bit;
    }
    return q;
}

RawMasks referenceMasks(const uint8_t* p, bool bComma) {
    const uint8_t delim = bComma ? ',' : '\t';
    RawMasks m{0, 0, 0, 0};
    for (int i = 0; i < 32; ++i) {
        const uint32_t bit = 1u << i;
        if (p[i] == '\r' || p[i] == '\n')
            m.line |= bit;
        if (p[i] == '\r' || p[i] == '\n' || p[i] == delim)
            m.stop |= bit;
        if (p[i] == '"')
            m.quote |= bit;
        if (bComma && p[i] == ' ')
            m.blank |= bit;
    }
    return m;
}

// One scanner's answers for a window at p: its masks, the quick bits of
// the first window of a scan, and those of a window after another.
struct Answers {
    RawMasks masks;
    QuickBits first;
    QuickBits later;
};

// The answers of Blocks; the same template twice, once compiled for AVX2.
#define DEFINE_ASK(name)                                                                           \
    template <class Blocks, uint8_t kDelim, bool kBlanks> Answers name(const uint8_t* p) {         \
        Answers a{};                                                                               \
        a.masks = Blocks::template window<kDelim, kBlanks>(p);                                     \
        uint32_t prev = reading::PREV_STOP;                                                        \
        a.first = Blocks::template firstQuickBits<kDelim, kBlanks>(p, prev);                       \
        /* The window before, so that prev stands for the byte before p. */                        \
        prev = reading::PREV_STOP;                                                                 \
        Blocks::template firstQuickBits<kDelim, kBlanks>(p - 32, prev);                            \
        a.later = Blocks::template quickBits<kDelim, kBlanks>(p, prev);                            \
        return a;                                                                                  \
    }

DEFINE_ASK(askWith)
Answers askSse2(const uint8_t* p, bool bComma) {
    return bComma ? askWith<reading::sse2::Blocks, ',', true>(p)
                  : askWith<reading::sse2::Blocks, '\t', false>(p);
}

READING_AVX2_BEGIN
DEFINE_ASK(askWithAvx2)
Answers askAvx2(const uint8_t* p, bool bComma) {
    return bComma ? askWithAvx2<reading::avx2::Blocks, ',', true>(p)
                  : askWithAvx2<reading::avx2::Blocks, '\t', false>(p);
}
READING_AVX2_END

void expectBits(const QuickBits& got, const QuickBits& want) {
    EXPECT_EQ(got.stop, want.stop);
    EXPECT_EQ(got.quote, want.quote);
    EXPECT_EQ(got.opener, want.opener);
    EXPECT_EQ(got.outside, want.outside);
}

void expectAnswers(const Answers& a, const uint8_t* p, bool bComma) {
    const RawMasks m = referenceMasks(p, bComma);
    EXPECT_EQ(a.masks.stop, m.stop);
    EXPECT_EQ(a.masks.line, m.line);
    EXPECT_EQ(a.masks.quote, m.quote);
    EXPECT_EQ(a.masks.blank, m.blank);
    expectBits(a.first, referenceBits(p, 0, bComma));
    expectBits(a.later, referenceBits(p, p[-1], bComma));
}

// Windows of the bytes that matter, the byte before each too.
void forRandomWindows(const std::function<void(const uint8_t*, bool)>& check) {
    static const char kBytes[] = "a,\t\r\n\" x";
    uint32_t x = 12345;
    alignas(32) uint8_t buf[96];
    for (int n = 0; n < 4000; ++n) {
        for (uint8_t& b : buf) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(kBytes[(x >> 16) % (sizeof kBytes - 1)]);
        }
        const bool bComma = n % 2 == 0;
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(buf + 31), 33));
        check(buf + 32, bComma);
    }
}

// The quick bits of a window of 32 bytes that starts a row, on SSE2 or
// AVX2 (the window is copied behind 32 bytes of room, which ask reads).
QuickBits firstBitsOf(const std::string& window, bool bAvx2) {
    alignas(32) uint8_t buf[64] = {};
    std::memcpy(buf + 32, window.data(), 32);
    return (bAvx2 ? askAvx2(buf + 32, true) : askSse2(buf + 32, true)).first;
}

} // namespace

TEST(ScannerBits, Sse2MatchesTheBytes) {
    forRandomWindows(
        [](const uint8_t* p, bool bComma) { expectAnswers(askSse2(p, bComma), p, bComma); });
}

TEST(ScannerBits, Avx2MatchesTheBytes) {
    if (!reading::g_bAvx2Available)
        GTEST_SKIP() << "the processor or the system offers no AVX2";
    forRandomWindows(
        [](const uint8_t* p, bool bComma) { expectAnswers(askAvx2(p, bComma), p, bComma); });
}

// FieldStructure on a window whose fields are known, in comma mode from a
// row's start: ab,"c,d",e CR LF fg,"""" CR LF hij,,kl CR LF mn.
TEST(ScannerBits, FieldStructureOfAKnownWindow) {
    const char* window = "ab,\"c,d\",e\r\nfg,\"\"\"\"\r\nhij,,kl\r\nmn";
    ASSERT_EQ(std::strlen(window), 32u);
    auto bitsAt = [](std::initializer_list<int> positions) {
        uint32_t bits = 0;
        for (const int i : positions)
            bits |= 1u << i;
        return bits;
    };
    for (const bool bAvx2 : {false, true}) {
        if (bAvx2 && !reading::g_bAvx2Available)
            continue;
        SCOPED_TRACE(bAvx2 ? "AVX2" : "SSE2");
        const QuickBits q = firstBitsOf(window, bAvx2);
        reading::FieldStructure structure;
        const uint32_t inside = structure.next(reading::prefixXor(q.quote));
        const uint32_t pairs = q.quote & (q.quote << 1);
        // The quoted parts, their opening quotes included; of the doubled
        // quotes in """" the middle one stands inside.
        EXPECT_EQ(inside, bitsAt({3, 4, 5, 6, 15, 17}));
        // Only the line ends: the quotes all open or close fields.
        EXPECT_EQ(reading::FieldStructure::events(q, inside), bitsAt({10, 11, 19, 20, 28, 29}));
        // The text: the comma inside quotes, one quote of the doubled pair.
        EXPECT_EQ(reading::FieldStructure::text(q, inside, pairs),
                  bitsAt({0, 1, 4, 5, 6, 9, 12, 13, 17, 21, 22, 23, 26, 27, 30, 31}));
    }
    // Where a window leaves the plain shapes, its first event is the first
    // odd byte: from there on the general rules take the row.
    struct Odd {
        const char* row;
        int first; // the first odd byte
    };
    for (const Odd& o : {Odd{"ab\"c,d\r\n", 2}, Odd{"\"x\"y,z\r\n", 3}, Odd{"a, q,r\r\n", 2},
                         Odd{"a,b\"\r\n", 3}}) {
        SCOPED_TRACE(o.row);
        std::string w = o.row;
        w.resize(32, 'p');
        const QuickBits q = firstBitsOf(w, false);
        reading::FieldStructure structure;
        const uint32_t events =
            reading::FieldStructure::events(q, structure.next(reading::prefixXor(q.quote)));
        ASSERT_NE(events, 0u);
        EXPECT_EQ(__builtin_ctz(events), o.first);
    }
}
