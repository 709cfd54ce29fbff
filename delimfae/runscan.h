// runscan.h - finding the next byte of a run that needs a decision.
//
// The tokenizer copies ordinary bytes in runs; a run ends at a delimiter, a
// line end, a quote or a lead byte. Without lead bytes (single-byte code
// pages) the search compares 16 bytes at a time; with them it looks each
// byte up in the stream's class table.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// Three byte values to stop at, each spread over 16 lanes, for comparing
// 16 bytes at a time. Tables of them are built at compile time.
struct StopBytes {
    alignas(16) uint8_t a[16]{};
    alignas(16) uint8_t b[16]{};
    alignas(16) uint8_t c[16]{};
    uint8_t ba, bb, bc;
    constexpr StopBytes(uint8_t x, uint8_t y, uint8_t z) : ba(x), bb(y), bc(z) {
        for (int i = 0; i < 16; ++i) {
            a[i] = x;
            b[i] = y;
            c[i] = z;
        }
    }
    // Bit i set when byte i of the chunk is a stop byte.
    unsigned match(__m128i x) const {
        const __m128i va = _mm_load_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i vb = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        const __m128i vc = _mm_load_si128(reinterpret_cast<const __m128i*>(c));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                         _mm_cmpeq_epi8(x, vc));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    }
};

// The first byte in [p, end) equal to a, b or c, or end.
inline const uint8_t* findAnyOf3(const uint8_t* p, const uint8_t* end, uint8_t a, uint8_t b,
                                 uint8_t c) {
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                         _mm_cmpeq_epi8(x, vc));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask)
            return p + __builtin_ctz(mask);
        p += 16;
    }
    while (p < end && *p != a && *p != b && *p != c)
        ++p;
    return p;
}

// The first byte in [p, end) whose class has a bit of stopMask, or end.
inline const uint8_t* findClass(const uint8_t* p, const uint8_t* end, const uint8_t* classes,
                                uint8_t stopMask) {
    while (p < end && !(classes[*p] & stopMask))
        ++p;
    return p;
}
