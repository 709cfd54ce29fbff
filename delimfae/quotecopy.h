// quotecopy.h - copying a written text into the stream's buffer: every
// double quote that is a character of its own doubled, and in tab mode the
// characters that force quotes found on the way, so that the text is read
// once and its length found by the same pass.
//
// Two ways of stepping, chosen once per file: ByteSteps where the ANSI code
// page has no lead bytes (every byte a character, 16 bytes at a time) and
// CharSteps where it has them (a lead byte and the byte after it go out as
// one character, exactly as the reader takes them).
//
// Every copy runs while the destination lies before a limit and stores no
// more than 16 bytes past it; the caller leaves that much room.
#pragma once

#include "delimfae/quoting.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace quotecopy {

using quoting::BLANK;
using quoting::QUOTE;

// Where a copy stopped: src at the text's zero when it is done, else at the
// next character to copy; dst one past the last byte written.
struct Progress {
    const uint8_t* src;
    uint8_t* dst;
    bool bLastBlank; // copyPlain at the zero: the last character is a blank
};

#if defined(__SANITIZE_ADDRESS__)
#define QUOTECOPY_UNCHECKED_LOADS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOTECOPY_UNCHECKED_LOADS 1
#endif
#endif

// 16 bytes from p on. The text may end before them: the load never reaches
// into a page the text does not reach (see loadText), but it may pass the
// end of the text's allocation, so the address checker must not see it.
#ifdef QUOTECOPY_UNCHECKED_LOADS
__attribute__((no_sanitize_address, noinline)) inline __m128i loadBlock(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#else
inline __m128i loadBlock(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

inline constexpr uintptr_t PAGE = 4096;
inline constexpr uint32_t BLOCK = 16;

// 16 bytes of the zero-terminated text at p, taken as zeros after its zero.
// A load that would cross into the next page is made only when the text
// itself goes on there.
inline __m128i loadText(const uint8_t* p) {
    const uintptr_t uInPage = PAGE - (reinterpret_cast<uintptr_t>(p) & (PAGE - 1));
    if (uInPage >= BLOCK) [[likely]]
        return loadBlock(p);
    alignas(16) uint8_t ab[BLOCK] = {};
    for (uintptr_t i = 0; i < uInPage; ++i) {
        ab[i] = p[i];
        if (p[i] == 0)
            return _mm_load_si128(reinterpret_cast<const __m128i*>(ab));
    }
    return loadBlock(p);
}

inline unsigned maskOf(__m128i x) {
    return static_cast<unsigned>(_mm_movemask_epi8(x));
}

// Bit i set when byte i of x is the zero or a double quote.
inline unsigned zeroOrQuote(__m128i x) {
    const __m128i z = _mm_cmpeq_epi8(x, _mm_setzero_si128());
    const __m128i q = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(QUOTE)));
    return maskOf(_mm_or_si128(z, q));
}

// Bit i set when byte i of x is the zero or a byte that forces quotes.
inline unsigned zeroOrForcing(__m128i x) {
    const __m128i z = _mm_cmpeq_epi8(x, _mm_setzero_si128());
    const __m128i tab = _mm_cmpeq_epi8(x, _mm_set1_epi8('\t'));
    const __m128i lf = _mm_cmpeq_epi8(x, _mm_set1_epi8('\n'));
    const __m128i cr = _mm_cmpeq_epi8(x, _mm_set1_epi8('\r'));
    const __m128i q = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(QUOTE)));
    const __m128i comma = _mm_cmpeq_epi8(x, _mm_set1_epi8(','));
    return maskOf(_mm_or_si128(_mm_or_si128(_mm_or_si128(z, tab), _mm_or_si128(lf, cr)),
                               _mm_or_si128(q, comma)));
}

// Where the ANSI code page has no lead bytes.
struct ByteSteps {
    // Copies from src while no byte forces quotes; stops at the zero, at
    // such a byte (not copied) or at the limit.
    Progress copyPlain(const uint8_t* src, uint8_t* dst, const uint8_t* lim) const {
        const uint8_t* const text = src;
        while (dst < lim) {
            const __m128i x = loadText(src);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
            const unsigned m = zeroOrForcing(x);
            if (m == 0) {
                src += BLOCK;
                dst += BLOCK;
                continue;
            }
            const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
            src += k;
            dst += k;
            return {src, dst, *src == 0 && src != text && src[-1] == BLANK};
        }
        return {src, dst, false};
    }

    // Copies from src, each double quote doubled; stops at the zero or at
    // the limit.
    Progress copyDoubling(const uint8_t* src, uint8_t* dst, const uint8_t* lim) const {
        while (dst < lim) {
            const __m128i x = loadText(src);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
            const unsigned m = zeroOrQuote(x);
            if (m == 0) {
                src += BLOCK;
                dst += BLOCK;
                continue;
            }
            const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
            if (src[k] == 0)
                return {src + k, dst + k, false};
            // The quote is stored; its double follows.
            dst[k + 1] = QUOTE;
            src += k + 1;
            dst += k + 2;
        }
        return {src, dst, false};
    }

    // tailNeedsQuotes, 16 bytes at a time.
    bool tailNeedsQuotes(const uint8_t* p) const {
        const uint8_t* const from = p;
        for (;;) {
            const unsigned m = zeroOrForcing(loadText(p));
            if (m == 0) {
                p += BLOCK;
                continue;
            }
            p += __builtin_ctz(m);
            return *p != 0 || (p != from && p[-1] == BLANK);
        }
    }
};

// Where the ANSI code page has lead bytes: the reader's stepping, a
// character at a time. Every byte but the zero may follow a lead byte.
struct CharSteps {
    const uint8_t* abClass;

    Progress copyPlain(const uint8_t* src, uint8_t* dst, const uint8_t* lim) const {
        bool bLastBlank = false;
        while (dst < lim) {
            const uint8_t b = *src;
            const uint8_t c = abClass[b];
            if (b == 0 || (c & quoting::FORCES_QUOTES))
                return {src, dst, b == 0 && bLastBlank};
            if ((c & CC_LEAD) && src[1] != 0) {
                dst[0] = b;
                dst[1] = src[1];
                src += 2;
                dst += 2;
                bLastBlank = false;
            } else {
                *dst++ = b;
                ++src;
                bLastBlank = b == BLANK;
            }
        }
        return {src, dst, false};
    }

    Progress copyDoubling(const uint8_t* src, uint8_t* dst, const uint8_t* lim) const {
        while (dst < lim) {
            const uint8_t b = *src;
            if (b == 0)
                break;
            if ((abClass[b] & CC_LEAD) && src[1] != 0) {
                dst[0] = b;
                dst[1] = src[1];
                src += 2;
                dst += 2;
                continue;
            }
            *dst++ = b;
            if (b == QUOTE)
                *dst++ = QUOTE;
            ++src;
        }
        return {src, dst, false};
    }

    bool tailNeedsQuotes(const uint8_t* p) const { return quoting::tailNeedsQuotes(p, abClass); }
};

} // namespace quotecopy
