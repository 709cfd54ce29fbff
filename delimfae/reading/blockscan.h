// blockscan.h - the block scanner: the bytes of the stream's buffer that
// the reading rules stop at, as the bit masks of 32-byte windows, and the
// structure of the fields in consecutive windows.
//
// Bit i of each mask stands for byte i of a window. The scanner comes in
// two forms side by side, one namespace each: sse2::Blocks classifies a
// window as two 16-byte SSE2 blocks (the default, and the only form where
// the processor or the system offers no AVX2), avx2::Blocks as one 32-byte
// AVX2 block (compiled for AVX2, run only where scannerUsesAvx2() allows
// it, cpu.h). Both are the one template of scanner_body.h on the lanes of
// their instruction set, so the rules of the bits are written once. Loads
// never reach past the buffer: the row loop classifies only windows that
// lie wholly before the stream's fast end.
#pragma once

#include "delimfae/reading/bytes.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// Code between these is compiled for AVX2 (with POPCNT, BMI1 and
// PCLMULQDQ), whatever the module is built for.
// clang-format off
#if defined(__clang__)
#define READING_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2,popcnt,bmi,pclmul\"))), apply_to = function)")
#define READING_AVX2_END _Pragma("clang attribute pop")
#else
#define READING_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,popcnt,bmi,pclmul\")")
#define READING_AVX2_END _Pragma("GCC pop_options")
#endif
// clang-format on

namespace reading {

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
// On cache lines of their own (three), which no thread writes.
struct alignas(64) ScanBytes {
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

[[gnu::always_inline]] inline uint32_t andNot(uint32_t a, uint32_t b) {
    return ~a & b;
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
// quote. PREV_STOP stands before a window whose first byte starts a field.
inline constexpr uint32_t PREV_STOP = 1;
inline constexpr uint32_t PREV_QUOTE = 2;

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

// The SSE2 scanner: 16-byte lanes.
namespace sse2 {
using reading::andNot;
struct Lanes {
    static constexpr int kWidth = 16;
    // The quick bits are worked out from the window's own masks, shifted:
    // here each further compare would cost a copy.
    static constexpr bool kComparesByteBefore = false;
    struct Vec {
        __m128i v;
    };
    [[gnu::always_inline]] static Vec load(const uint8_t* p) {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
    }
    [[gnu::always_inline]] static Vec eq(Vec x, uint8_t b) {
        return {
            _mm_cmpeq_epi8(x.v, _mm_load_si128(reinterpret_cast<const __m128i*>(scanBytesOf(b))))};
    }
    [[gnu::always_inline]] static Vec zero() { return {_mm_setzero_si128()}; }
    [[gnu::always_inline]] static uint32_t bits(Vec m) {
        return static_cast<uint32_t>(_mm_movemask_epi8(m.v));
    }
    [[gnu::always_inline]] static uint32_t popcount(uint32_t x) { return popcount32(x); }
    [[gnu::always_inline]] static uint32_t quoteParity(uint32_t x) { return prefixXor(x); }
};
[[gnu::always_inline]] inline Lanes::Vec operator|(Lanes::Vec a, Lanes::Vec b) {
    return {_mm_or_si128(a.v, b.v)};
}
[[gnu::always_inline]] inline Lanes::Vec operator&(Lanes::Vec a, Lanes::Vec b) {
    return {_mm_and_si128(a.v, b.v)};
}
[[gnu::always_inline]] inline Lanes::Vec andNot(Lanes::Vec a, Lanes::Vec b) {
    return {_mm_andnot_si128(a.v, b.v)};
}
#include "delimfae/reading/scanner_body.h"
} // namespace sse2

// The AVX2 scanner: one 32-byte lane set a window.
READING_AVX2_BEGIN
namespace avx2 {
using reading::andNot;
struct Lanes {
    static constexpr int kWidth = 32;
    // The quick bits of a window that does not start the scan are judged
    // with the byte before each byte loaded and compared as well.
    static constexpr bool kComparesByteBefore = true;
    struct Vec {
        __m256i v;
    };
    [[gnu::always_inline]] static Vec load(const uint8_t* p) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
    }
    [[gnu::always_inline]] static Vec eq(Vec x, uint8_t b) {
        return {_mm256_cmpeq_epi8(
            x.v, _mm256_load_si256(reinterpret_cast<const __m256i*>(scanBytesOf(b))))};
    }
    [[gnu::always_inline]] static Vec zero() { return {_mm256_setzero_si256()}; }
    [[gnu::always_inline]] static uint32_t bits(Vec m) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(m.v));
    }
    [[gnu::always_inline]] static uint32_t popcount(uint32_t x) {
        return static_cast<uint32_t>(__builtin_popcount(x));
    }
    // prefixXor by a carry-less multiplication with all ones.
    [[gnu::always_inline]] static uint32_t quoteParity(uint32_t x) {
        const __m128i product =
            _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(x)), _mm_set1_epi32(-1), 0);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(product));
    }
};
[[gnu::always_inline]] inline Lanes::Vec operator|(Lanes::Vec a, Lanes::Vec b) {
    return {_mm256_or_si256(a.v, b.v)};
}
[[gnu::always_inline]] inline Lanes::Vec operator&(Lanes::Vec a, Lanes::Vec b) {
    return {_mm256_and_si256(a.v, b.v)};
}
[[gnu::always_inline]] inline Lanes::Vec andNot(Lanes::Vec a, Lanes::Vec b) {
    return {_mm256_andnot_si256(a.v, b.v)};
}
#include "delimfae/reading/scanner_body.h"
} // namespace avx2
READING_AVX2_END

} // namespace reading
