// quotecopy.h - copying a written text into the stream's buffer: every
// double quote that is a character of its own doubled, and in tab mode the
// characters that force quotes found on the way, so that the text is read
// once and its length found by the same pass.
//
// Two ways of stepping, chosen once per line from the stream's class table:
// ByteSteps where the ANSI code page has no lead bytes (every byte a
// character, 16 bytes at a time) and CharSteps where it has them (a lead
// byte and the byte after it go out as one character, exactly as the reader
// takes them).
//
// A copy starts with dst at most 2 bytes past a limit and goes on while dst
// stays before it; it stores no more than 18 bytes past the limit, so the
// caller leaves that much room behind it.
#pragma once

#include "delimfae/quoting.h"

#include <emmintrin.h>

#include <cstdint>

namespace quotecopy {

using quoting::BLANK;
using quoting::QUOTE;

// Where a copy stopped.
enum class Stop : uint8_t {
    DONE,   // the whole text is written; dst is the end of what was written
    LIMIT,  // dst reached the limit; src is the next character to copy
    QUOTES, // putByRule: the text needs quotes. Its bytes before src (a
            // character that forces them, or its zero after a blank) are
            // written bare before dst, and hold no double quote.
    OPENED, // putByRule: the text needs quotes. The opening quote and the
            // bytes before src (no double quote among them) are written
            // before dst; the rest is to follow.
};

struct Progress {
    const uint8_t* src;
    uint8_t* dst;
    Stop eStop;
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

// The rare load whose 16 bytes would cross into the next page: made only
// when the text goes on there, else the bytes up to the zero, zeros after.
[[gnu::noinline]] inline __m128i loadAcrossPage(const uint8_t* p) {
    const uintptr_t uInPage = PAGE - (reinterpret_cast<uintptr_t>(p) & (PAGE - 1));
    alignas(16) uint8_t ab[BLOCK] = {};
    for (uintptr_t i = 0; i < uInPage; ++i) {
        ab[i] = p[i];
        if (p[i] == 0)
            return _mm_load_si128(reinterpret_cast<const __m128i*>(ab));
    }
    return loadBlock(p);
}

// 16 bytes of the zero-terminated text at p; what follows its zero is of
// no account.
inline __m128i loadText(const uint8_t* p) {
    if ((reinterpret_cast<uintptr_t>(p) & (PAGE - 1)) <= PAGE - BLOCK) [[likely]]
        return loadBlock(p);
    return loadAcrossPage(p);
}

inline unsigned maskOf(__m128i x) {
    return static_cast<unsigned>(_mm_movemask_epi8(x));
}

inline __m128i bytesEqual(__m128i x, char c) {
    return _mm_cmpeq_epi8(x, _mm_set1_epi8(c));
}

// Bit i set when byte i of x is at most CR or a double quote or a comma:
// the zero and every byte that forces quotes in tab mode, and the few
// control bytes that do not (1 to 8, 11 and 12), which forcesQuotes tells
// apart. Text without any of them is copied 16 bytes at a time.
inline unsigned stopCandidates(__m128i x) {
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8('\r')), x);
    return maskOf(_mm_or_si128(low, _mm_or_si128(bytesEqual(x, QUOTE), bytesEqual(x, ','))));
}

// For a byte stopCandidates marks, other than the zero: whether it forces
// quotes in tab mode (TAB, LF, CR, a double quote or a comma).
inline bool forcesQuotes(uint8_t b) {
    constexpr unsigned LINE_AND_TAB = 1u << '\t' | 1u << '\n' | 1u << '\r';
    return b > '\r' || ((LINE_AND_TAB >> b) & 1) != 0;
}

// Where the ANSI code page has no lead bytes.
struct ByteSteps {
    // Tab mode: the text at src (not empty, not beginning with a blank)
    // copied bare from dst on while nothing forces quotes. Each block is
    // judged by its first stop candidate: the text's end, a byte that forces
    // quotes, or a control byte that does not, after which the copy goes on.
    // A text that needs quotes for something in its first block is opened
    // there (OPENED), and written enclosed at once when it ends in that
    // block without a double quote.
    [[gnu::always_inline]] Progress putByRule(const uint8_t* text, uint8_t* dst,
                                              const uint8_t* lim) const {
        // The first block, where most texts end.
        const __m128i x = loadText(text);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
        unsigned uStep = BLOCK;
        if (const unsigned m = stopCandidates(x)) [[likely]] {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
            const uint8_t b = text[k];
            if (b == 0) {
                // Not empty: a byte stands before the end.
                if (text[k - 1] != BLANK) [[likely]]
                    return {text + k, dst + k, Stop::DONE};
                return putEnclosed(x, text, dst, k + 1);
            }
            if (forcesQuotes(b)) {
                if (const unsigned e = endWithoutQuote(x))
                    return putEnclosed(x, text, dst, e);
                *dst = QUOTE;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 1), x);
                return {text + k, dst + 1 + k, Stop::OPENED};
            }
            uStep = k + 1; // a control byte that forces nothing
        }
        return putByRuleFrom(text + uStep, dst + uStep, lim);
    }

    // putByRule from src on, after the bytes before it were put bare.
    [[gnu::always_inline]] Progress putByRuleFrom(const uint8_t* src, uint8_t* dst,
                                                  const uint8_t* lim) const {
        for (;;) {
            if (dst >= lim) [[unlikely]] {
                if (*src != 0)
                    return {src, dst, Stop::LIMIT};
                return {src, dst, src[-1] != BLANK ? Stop::DONE : Stop::QUOTES};
            }
            const __m128i x = loadText(src);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
            const unsigned m = stopCandidates(x);
            if (m == 0) {
                src += BLOCK;
                dst += BLOCK;
                continue;
            }
            const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
            const uint8_t b = src[k];
            if (b == 0 && src[static_cast<int>(k) - 1] != BLANK)
                return {src + k, dst + k, Stop::DONE};
            if (b == 0 || forcesQuotes(b))
                return {src + k, dst + k, Stop::QUOTES};
            src += k + 1;
            dst += k + 1;
        }
    }

    // 1 + the offset of the zero in the block x when no double quote stands
    // before it, else 0.
    static unsigned endWithoutQuote(__m128i x) {
        const unsigned z = maskOf(bytesEqual(x, 0));
        if (z == 0)
            return 0;
        const unsigned k = static_cast<unsigned>(__builtin_ctz(z));
        return maskOf(bytesEqual(x, QUOTE)) & ((1u << k) - 1) ? 0 : k + 1;
    }

    // The text of the block x, ending at e - 1, written enclosed from dst on.
    static Progress putEnclosed(__m128i x, const uint8_t* text, uint8_t* dst, unsigned e) {
        *dst = QUOTE;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 1), x);
        dst[e] = QUOTE;
        return {text + e - 1, dst + e + 1, Stop::DONE};
    }

    // Copies from src, each double quote doubled; stops at the zero or at
    // the limit.
    Progress copyDoubling(const uint8_t* src, uint8_t* dst, const uint8_t* lim) const {
        for (;;) {
            const __m128i x = loadText(src);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
            const unsigned z = maskOf(bytesEqual(x, 0));
            const unsigned m = z | maskOf(bytesEqual(x, QUOTE));
            if (m == 0) {
                src += BLOCK;
                dst += BLOCK;
            } else {
                const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
                if (z & (1u << k))
                    return {src + k, dst + k, Stop::DONE};
                // A quote: stored, and its double after it.
                dst[k + 1] = QUOTE;
                src += k + 1;
                dst += k + 2;
            }
            if (dst >= lim)
                return {src, dst, *src == 0 ? Stop::DONE : Stop::LIMIT};
        }
    }

    // quoting::tailNeedsQuotes, 16 bytes at a time.
    bool tailNeedsQuotes(const uint8_t* p) const {
        for (const uint8_t* q = p;;) {
            const unsigned m = stopCandidates(loadText(q));
            if (m == 0) {
                q += BLOCK;
                continue;
            }
            const unsigned k = static_cast<unsigned>(__builtin_ctz(m));
            const uint8_t b = q[k];
            if (b == 0)
                return q + k != p && q[static_cast<int>(k) - 1] == BLANK;
            if (forcesQuotes(b))
                return true;
            q += k + 1;
        }
    }
};

// Where the ANSI code page has lead bytes: the reader's stepping, a
// character at a time. Every byte but the zero may follow a lead byte.
struct CharSteps {
    const uint8_t* abClass;

    Progress putByRule(const uint8_t* src, uint8_t* dst, const uint8_t* lim) const {
        bool bLastBlank = false;
        while (dst < lim) {
            const uint8_t b = *src;
            const uint8_t c = abClass[b];
            if (b == 0)
                return {src, dst, bLastBlank ? Stop::QUOTES : Stop::DONE};
            if (c & quoting::FORCES_QUOTES)
                return {src, dst, Stop::QUOTES};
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
        if (*src != 0)
            return {src, dst, Stop::LIMIT};
        return {src, dst, bLastBlank ? Stop::QUOTES : Stop::DONE};
    }

    Progress copyDoubling(const uint8_t* src, uint8_t* dst, const uint8_t* lim) const {
        while (dst < lim) {
            const uint8_t b = *src;
            if (b == 0)
                return {src, dst, Stop::DONE};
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
        return {src, dst, *src == 0 ? Stop::DONE : Stop::LIMIT};
    }

    bool tailNeedsQuotes(const uint8_t* p) const { return quoting::tailNeedsQuotes(p, abClass); }
};

} // namespace quotecopy
