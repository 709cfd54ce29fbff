// fieldstore.h - where the reading core puts a field's text: at the start
// of a growable buffer, every byte behind it zero, without the whole
// capacity being cleared for each field.
#pragma once

#include "lib/ktsync/expbuff.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Zeroes [from, dirty) of a field buffer of the given capacity, where every
// byte written lay at least the reserve before the end of the capacity.
[[gnu::always_inline]] inline void zeroSpan(char* lpData, uint32_t from, uint32_t dirty,
                                            uint32_t capacity) {
    if (dirty - from <= GB_RESERVE) {
        // 16-byte stores up to dirty stay inside the capacity.
        for (uint32_t off = from; off < dirty; off += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lpData + off), _mm_setzero_si128());
    } else {
        std::memset(lpData + from, 0, std::min(dirty, capacity) - from);
    }
}

// How much of the start of the field buffer may be nonzero. The buffer is
// zero from lDirty to its end. Whoever writes into the buffer says how far
// (touched); the text's end clears only what lies between it and lDirty.
struct ZeroTail {
    uint32_t lDirty;

    // Bytes before n may now be nonzero.
    void touched(uint32_t n) { lDirty = std::max(lDirty, n); }
    // The whole buffer is zero (made anew, or cleared).
    void clean() { lDirty = 0; }

    // A text of len bytes stands at the start of the buffer; the bytes from
    // len up to from are zero and nothing at or after from was written for
    // it. Zeroes what earlier texts left from there on.
    void endText(GrowBuffer& buf, uint32_t len, uint32_t from) {
        if (lDirty > from && buf.lpData) [[unlikely]]
            zeroSpan(buf.lpData, from, lDirty, buf.lCapacity);
        lDirty = len;
    }
    void endText(GrowBuffer& buf, uint32_t len) { endText(buf, len, len); }
};

// Puts the text of len bytes at src at the start of a field buffer (dst,
// of the given capacity, dirty its ZeroTail's lDirty), followed by zeros:
// 16 bytes at a time, the last 16 masked so that nothing after the text
// needs clearing among them. With kPadded the 16 bytes after the text may
// be read; otherwise srcLimit is the end of the readable bytes at src. The
// buffer must hold len plus its reserve.
template <bool kPadded>
[[gnu::always_inline]] inline void storeTextFrom(char* dst, uint32_t& dirty, uint32_t capacity,
                                                 const uint8_t* src, uint32_t len,
                                                 const uint8_t* srcLimit) {
    alignas(16) static constexpr uint8_t kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t off = 0;
    if (len >= 16) [[unlikely]] {
        for (; off + 16 <= len; off += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + off)));
    }
    const uint32_t rest = len - off;
    if (kPadded || src + off + 16 <= srcLimit) [[likely]] {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + off));
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - rest));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off), _mm_and_si128(x, keep));
    } else { // the text ends right before the end of the readable bytes
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off), _mm_setzero_si128());
        std::memcpy(dst + off, src + off, rest);
    }
    off += 16;
    if (dirty > off) [[unlikely]]
        zeroSpan(dst, off, dirty, capacity);
    dirty = len;
}
[[gnu::always_inline]] inline void storeText(char* dst, uint32_t& dirty, uint32_t capacity,
                                             const uint8_t* src, uint32_t len,
                                             const uint8_t* srcLimit) {
    storeTextFrom<false>(dst, dirty, capacity, src, len, srcLimit);
}
// The same from bytes followed by at least 16 readable ones.
[[gnu::always_inline]] inline void storePaddedText(char* dst, uint32_t& dirty, uint32_t capacity,
                                                   const uint8_t* src, uint32_t len) {
    storeTextFrom<true>(dst, dirty, capacity, src, len, nullptr);
}

// The raw bytes of a quoted part, each doubled quote in them put once, as
// storeText puts a text; answers the length so put.
inline uint32_t storeUndoubled(GrowBuffer& buf, ZeroTail& tail, const uint8_t* src, uint32_t raw) {
    const uint8_t* p = src;
    const uint8_t* const end = src + raw;
    char* out = buf.lpData;
    for (;;) {
        const auto* q = static_cast<const uint8_t*>(std::memchr(p, '"', end - p));
        const uint8_t* const upTo = q ? q + 1 : end; // one quote of the pair
        std::memcpy(out, p, upTo - p);
        out += upTo - p;
        if (!q)
            break;
        p = q + 2;
    }
    const auto len = static_cast<uint32_t>(out - buf.lpData);
    tail.endText(buf, len);
    return len;
}

// The length of the raw bytes of a quoted part once each doubled quote in
// them counts once.
inline uint32_t undoubledLength(const uint8_t* src, uint32_t raw) {
    uint32_t len = raw;
    const uint8_t* p = src;
    const uint8_t* const end = src + raw;
    while (const auto* q = static_cast<const uint8_t*>(std::memchr(p, '"', end - p))) {
        --len;
        p = q + 2;
    }
    return len;
}

namespace reading {

// The owner's check after the field buffer's block was created or grown
// (gbreserve answered 1): it fails the running call when the block could
// not be had, and returns otherwise.
using GrowCheck = void (*)(GrowBuffer& buf);

// A field's text, as the tokenizer and the row loop store it.
struct FieldStore {
    GrowBuffer buf;       // the text, zero-terminated, at the start of lpData
    ZeroTail tail;        // how much of buf's start may be nonzero
    GrowCheck checkGrown; // the owner's check after a growth
    // Null, or a store of a fixed size: called where the buffer would grow,
    // in place of the growth; it fails the running call.
    GrowCheck refuseGrowth;
};

} // namespace reading
