// blockscan.h - the block scanner: the bytes of the stream's buffer that
// the reading rules stop at, as the bit masks of 32-byte windows, and the
// structure of the fields in consecutive windows.
//
// A window is two 16-byte SSE2 blocks (Sse2Blocks here) or one 32-byte
// AVX2 block (rowloop.h, where the processor has it). Bit i of each mask
// stands for byte i of the window. Loads never reach past the buffer: the
// row loop classifies only windows that lie wholly before the stream's
// fast end.
#pragma once

#include "delimfae/readrules.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace reading {

inline constexpr ptrdiff_t SCAN_BLOCK = 16;
inline constexpr ptrdiff_t SCAN_WINDOW = 32;

// The bytes of a window the rules look at.
struct RawMasks {
    uint32_t stop;  // the delimiter, CR or LF
    uint32_t line;  // CR or LF
    uint32_t quote; // a double quote
    uint32_t blank; // a blank; comma mode only (0 in tab mode)
};

// The bytes the scanner compares with, each spread over 32 lanes. Not
// const, on purpose: the compiler loads them where they are compared
// instead of holding them in vector registers across the host's calls in
// the row loop, around each of which it would have to save them.
struct ScanBytes {
    alignas(32) uint8_t cr[32];
    alignas(32) uint8_t lf[32];
    alignas(32) uint8_t quote[32];
    alignas(32) uint8_t blank[32];
    alignas(32) uint8_t comma[32];
    alignas(32) uint8_t tab[32];
};
inline ScanBytes g_scanBytes = [] {
    ScanBytes b{};
    for (int i = 0; i < 32; ++i) {
        b.cr[i] = CR;
        b.lf[i] = LF;
        b.quote[i] = QUOTE;
        b.blank[i] = BLANK;
        b.comma[i] = COMMA;
        b.tab[i] = TAB;
    }
    return b;
}();

// The lanes of byte b, one of those above.
[[gnu::always_inline]] inline const uint8_t* scanBytesOf(uint8_t b) {
    switch (b) {
    case CR:
        return g_scanBytes.cr;
    case LF:
        return g_scanBytes.lf;
    case QUOTE:
        return g_scanBytes.quote;
    case BLANK:
        return g_scanBytes.blank;
    case COMMA:
        return g_scanBytes.comma;
    default:
        return g_scanBytes.tab;
    }
}

// The classes of one 16-byte block as bits 0-15.
template <uint8_t kDelim, bool kBlanks>
[[gnu::always_inline]] inline RawMasks sse2Block(const uint8_t* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto eq = [&](uint8_t b) {
        return _mm_cmpeq_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(scanBytesOf(b))));
    };
    const auto bits = [](__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); };
    const __m128i line = _mm_or_si128(eq(CR), eq(LF));
    RawMasks m;
    m.line = bits(line);
    m.stop = bits(_mm_or_si128(line, eq(kDelim)));
    m.quote = bits(eq(QUOTE));
    m.blank = kBlanks ? bits(eq(BLANK)) : 0;
    return m;
}

// Bits set in x, without the processor's population count (SSE2 only
// does not promise it).
[[gnu::always_inline]] inline uint32_t popcount32(uint32_t x) {
    x -= (x >> 1) & 0x55555555u;
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (x * 0x01010101u) >> 24;
}

// Bit i set when an odd number of the bits 0 to i of x are set.
[[gnu::always_inline]] inline uint32_t prefixXor(uint32_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    return x;
}

// The bytes of a window the whole-row scan looks at, some of them judged
// by the byte before them (for bit 0 the byte before the window): enough,
// once the quote state is known, to tell a window where no row ends and
// no byte is odd (FieldStructure below), and to count its field ends and
// bytes of text.
struct QuickBits {
    uint32_t stop;    // the delimiter, CR or LF
    uint32_t quote;   // a double quote
    uint32_t opener;  // a quote after a byte that is neither a field end nor a quote
    uint32_t outside; // CR and LF; a byte neither a field end nor a quote after a
                      // quote; in comma mode also a blank after a field end
};

// What the byte before a window is: a field end (delimiter, CR or LF), a
// quote.
inline constexpr uint32_t PREV_STOP = 1;
inline constexpr uint32_t PREV_QUOTE = 2;

// The quick bits of a window from its raw masks. prev says what the byte
// before the window is (PREV_STOP for a window whose first byte starts a
// field) and becomes what its last byte is.
[[gnu::always_inline]] inline QuickBits quickBitsOf(const RawMasks& m, uint32_t& prev) {
    const uint32_t prevStop = m.stop << 1 | (prev & PREV_STOP);
    const uint32_t prevQuote = m.quote << 1 | (prev & PREV_QUOTE) >> 1;
    prev = (m.stop >> 31) * PREV_STOP | (m.quote >> 31) * PREV_QUOTE;
    return {m.stop, m.quote, m.quote & ~(prevStop | prevQuote),
            m.line | (prevQuote & ~(m.stop | m.quote)) | (m.blank & prevStop)};
}

// The SSE2 scanner: the default, and the only one where the processor or
// the system offers no AVX2.
struct Sse2Blocks {
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static RawMasks window(const uint8_t* p) {
        const RawMasks lo = sse2Block<kDelim, kBlanks>(p);
        const RawMasks hi = sse2Block<kDelim, kBlanks>(p + SCAN_BLOCK);
        return {lo.stop | hi.stop << 16, lo.line | hi.line << 16, lo.quote | hi.quote << 16,
                lo.blank | hi.blank << 16};
    }
    // The delimiters, CR and LF alone; the quotes alone.
    template <uint8_t kDelim> [[gnu::always_inline]] static uint32_t stopBits(const uint8_t* p) {
        return sse2Block<kDelim, false>(p).stop | sse2Block<kDelim, false>(p + SCAN_BLOCK).stop
                                                      << 16;
    }
    [[gnu::always_inline]] static uint32_t quoteBits(const uint8_t* p) {
        return sse2Block<TAB, false>(p).quote | sse2Block<TAB, false>(p + SCAN_BLOCK).quote << 16;
    }
    [[gnu::always_inline]] static uint32_t popcount(uint32_t x) { return popcount32(x); }
    [[gnu::always_inline]] static uint32_t quoteParity(uint32_t x) { return prefixXor(x); }
    // The quick bits of the window at p; prev as for quickBitsOf. Worked
    // out from the raw masks: here each further compare costs a copy.
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static QuickBits quickBits(const uint8_t* p, uint32_t& prev) {
        return quickBitsOf(window<kDelim, kBlanks>(p), prev);
    }
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static QuickBits firstQuickBits(const uint8_t* p, uint32_t& prev) {
        return quickBitsOf(window<kDelim, kBlanks>(p), prev);
    }
};

// The fields of consecutive windows of whole rows, from a row's start on.
// A quote outside a quoted part opens one, a quote inside closes it; a
// doubled quote is a closing quote followed by an opening one. That is the
// tokenizer's rule only where an opening quote is a field's first byte or
// follows a closing quote, and where a closing quote is followed by a
// field end or another quote; and in comma mode only where no field
// starts with a blank. Every byte where that does not hold is odd: from
// the field that holds the first odd byte on, the masks are wrong.
//
// With the state known, the quick bits say it all: an opening quote is odd
// when the byte before it is neither a field end nor a (closing) quote; a
// byte outside quotes is odd when it follows a (closing) quote or, in comma
// mode, when it is a blank after a field end.
class FieldStructure {
  public:
    // The next window: quoteParity is prefixXor of its quotes (which the
    // scanner may work out faster than prefixXor does). Answers the bytes
    // inside a quoted part, the quotes that open one included.
    [[gnu::always_inline]] uint32_t next(uint32_t quoteParity) {
        const uint32_t inside = quoteParity ^ inQuotes_;
        inQuotes_ = static_cast<uint32_t>(static_cast<int32_t>(inside) >> 31);
        return inside;
    }

    // What the quick bits q of a window say once its bytes inside quotes
    // are known. The line ends outside quoted parts and the odd bytes:
    [[gnu::always_inline]] static uint32_t events(const QuickBits& q, uint32_t inside) {
        return (q.opener & inside) | (q.outside & ~inside);
    }
    // The bytes of field text (a doubled quote counted once); pairs: the
    // quotes that follow a quote.
    [[gnu::always_inline]] static uint32_t text(const QuickBits& q, uint32_t inside,
                                                uint32_t pairs) {
        return ~(q.stop | q.quote) | ((q.stop | pairs) & inside);
    }

  private:
    uint32_t inQuotes_ = 0; // all ones when a quoted part is open
};

// The first byte in [p, end) equal to a, b or c, or end.
inline const uint8_t* findAnyOf(const uint8_t* p, const uint8_t* end, uint8_t a, uint8_t b,
                                uint8_t c) {
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    for (; end - p >= SCAN_BLOCK; p += SCAN_BLOCK) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                         _mm_cmpeq_epi8(x, vc));
        if (const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hit)))
            return p + __builtin_ctz(mask);
    }
    while (p < end && *p != a && *p != b && *p != c)
        ++p;
    return p;
}

} // namespace reading
