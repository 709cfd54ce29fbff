// quotecopy.h - copying written text with every double quote doubled, 16
// bytes at a time.
//
// The length of the text is known beforehand, so no load reaches past its
// last byte: a short rest is taken with two overlapping loads of 8 or 4
// bytes, the rest of a longer text with one load that ends at its last
// byte. Every store lies inside the room the caller gives.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace quotecopy {

inline constexpr uint8_t QUOTE = '"';

// Bit i set when byte i of x is a double quote.
inline unsigned quoteMask(__m128i x) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(QUOTE))));
}

inline uint8_t* copyBytes(uint8_t* dst, const uint8_t* src, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t b = src[i];
        if (b == QUOTE)
            *dst++ = b;
        *dst++ = b;
    }
    return dst;
}

// The rest of fewer than 16 bytes: straight when it holds no quote, byte by
// byte when it does.
inline uint8_t* copyShort(uint8_t* dst, const uint8_t* src, uint32_t n) {
    if (n >= 8) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + n - 8));
        // The upper halves are zero and match no quote.
        if ((quoteMask(a) | quoteMask(b)) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), a);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + n - 8), b);
            return dst + n;
        }
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, src, 4);
        std::memcpy(&b, src + n - 4, 4);
        const __m128i x = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)),
                                             _mm_cvtsi32_si128(static_cast<int>(b)));
        if (quoteMask(x) == 0) {
            std::memcpy(dst, &a, 4);
            std::memcpy(dst + n - 4, &b, 4);
            return dst + n;
        }
    }
    return copyBytes(dst, src, n);
}

// Copies the n bytes at src to dst, each double quote doubled; answers the
// end of what was written. dst must have room for 2 * n bytes.
inline uint8_t* copyDoublingQuotes(uint8_t* dst, const uint8_t* src, uint32_t n) {
    if (n < 16)
        return copyShort(dst, src, n);
    // While 16 bytes remain, the room left is at least twice that: a whole
    // chunk can be stored before the quote in it is looked at.
    const uint8_t* const end = src + n;
    while (end - src >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
        const unsigned mask = quoteMask(x);
        if (mask == 0) {
            src += 16;
            dst += 16;
            continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
        dst += k;
        *dst++ = QUOTE;
        *dst++ = QUOTE;
        src += k + 1;
    }
    const uint32_t rest = static_cast<uint32_t>(end - src);
    if (rest == 0)
        return dst;
    // The last 16 bytes of the text, ending at its last byte. Without a
    // quote among them the bytes before the rest went out unchanged, so
    // they may be stored once more in place.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    if (quoteMask(x) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + rest - 16), x);
        return dst + rest;
    }
    return copyShort(dst, src, rest);
}

} // namespace quotecopy
