// findbytes.h - the first of up to three byte values in a run of the
// stream's buffer, 16 bytes at a time: how the general rules take the
// bytes between those that need a decision in one piece.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace reading {

// The first byte in [p, end) equal to a, b or c, or end.
inline const uint8_t* findAnyOf(const uint8_t* p, const uint8_t* end, uint8_t a, uint8_t b,
                                uint8_t c) {
    constexpr int kStep = 16;
    const __m128i va = _mm_set1_epi8(static_cast<char>(a));
    const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
    for (; end - p >= kStep; p += kStep) {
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
