// quickfields.h - cutting the common fields of a row in one loop, for the
// loops that read a file row by row (record retrieval, the field
// statistics). What it does not take is left to cutField (cutfield.h).
#pragma once

#include "delimfae/blockscan.h"
#include "delimfae/cutfield.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cutting {

// Zeroes dst from len up to top, 16 bytes at a time for short spans: every
// byte written lay at least the reserve before the end of the capacity.
[[gnu::always_inline]] inline void clearSpan(char* dst, uint32_t len, uint32_t top,
                                             uint32_t capacity) {
    if (top <= len)
        return;
    if (top - len <= GB_RESERVE) {
        for (uint32_t off = len; off < top; off += CHUNK)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off), _mm_setzero_si128());
    } else {
        std::memset(dst + len, 0, std::min(top, capacity) - len);
    }
}

// Puts the text of len bytes at src at the start of dst, followed by zeros
// up to what earlier fields left (*lpDirty), which becomes len. The last
// chunk is masked, so that no byte after the text needs clearing in it;
// srcLimit is the end of the readable bytes at src.
[[gnu::always_inline]] inline void storeText(char* dst, const uint8_t* src, uint32_t len,
                                             const uint8_t* srcLimit, uint32_t capacity,
                                             uint32_t* lpDirty) {
    alignas(16) static constexpr uint8_t kKeep[2 * CHUNK] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                             0xFF, 0xFF, 0xFF, 0xFF};
    auto keep = [&](uint32_t rest) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + CHUNK - rest));
    };
    uint32_t off = 0;
    if (len <= CHUNK && srcLimit - src >= static_cast<ptrdiff_t>(CHUNK)) {
        // The common short text: one chunk.
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_and_si128(x, keep(len)));
        off = CHUNK;
    } else {
        for (; off + CHUNK <= len; off += CHUNK)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + off)));
        if (off < len) {
            const uint32_t rest = len - off;
            if (src + off + CHUNK <= srcLimit) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + off));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off),
                                 _mm_and_si128(x, keep(rest)));
            } else { // the text ends right before the end of the stream's buffer
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off), _mm_setzero_si128());
                std::memcpy(dst + off, src + off, rest);
            }
            off += CHUNK;
        }
    }
    clearSpan(dst, off, *lpDirty, capacity);
    *lpDirty = len;
}

// The raw bytes of a quoted part whose doubled quotes stand for one, put
// as storeText puts a text (len bytes once the pairs are undone).
inline void storeUndoubled(char* dst, const uint8_t* src, uint32_t raw, uint32_t len,
                           uint32_t capacity, uint32_t* lpDirty) {
    const uint8_t* p = src;
    const uint8_t* const end = src + raw;
    char* out = dst;
    for (;;) {
        const auto* q = static_cast<const uint8_t*>(std::memchr(p, QUOTE, end - p));
        const uint8_t* const upTo = q ? q + 1 : end; // one quote of the pair
        std::memcpy(out, p, upTo - p);
        out += upTo - p;
        if (!q)
            break;
        p = q + 2;
    }
    clearSpan(dst, len, *lpDirty, capacity);
    *lpDirty = len;
}

// After the field that ended a row at a line end t, with the cursor
// behind t: the stream as cutField leaves it.
inline void endRowAt(TextStream& s, const uint8_t* lpCursor, uint8_t t) {
    s.lpCursor = const_cast<uint8_t*>(lpCursor);
    s.wLastStatus = 0;
    s.lLastTerm = CR;
    // CR LF and LF CR are one line end: tsPeekChar and tsGetChar, where no
    // byte is a lead byte.
    if (lpCursor < s.lpDataEnd && *lpCursor == (t == CR ? LF : CR)) {
        if (lpCursor < s.lpFastEnd)
            s.lpCursor = const_cast<uint8_t*>(lpCursor) + 1;
        else
            tsGetChar(s);
    }
}

// quickFields for the rules R.
template <bool kStore, const Rules& R, class OnField>
[[gnu::always_inline]] inline void quickFieldsOf(FaeContext& ctx, TextStream& s,
                                                 OnField&& onField) {
    const uint8_t* f = s.lpCursor; // the next field's first byte
    const uint8_t* const end = s.lpFastEnd;
    if (f >= end)
        return;
    const uint8_t* limit = end;
    char* dst = nullptr;
    uint32_t capacity = 0;
    uint32_t dirty = 0;
    if constexpr (kStore) {
        const GrowBuffer& buf = ctx.fieldBuf;
        if (!buf.lpData || buf.lCapacity < GB_RESERVE + CHUNK)
            return;
        dst = buf.lpData;
        capacity = buf.lCapacity;
        dirty = ctx.lFieldDirty;
        // Stored a byte at a time, byte n needs n + reserve <= capacity: a
        // longer text grows the buffer, by the general rules. No field
        // ending before this limit is that long.
        const uint32_t longest = capacity - GB_RESERVE + 1;
        if (static_cast<uint32_t>(end - f) > longest)
            limit = f + longest;
    }
    const uint8_t* const bufEnd = s.buffer + TS_BUFSIZE;
    BlockScanner<R.plainStops.ba, R.plainStops.bb, R.plainStops.bc> scan(f, limit, bufEnd);
    const uint8_t* const first = f;
    for (;;) {
        const uint8_t* text;
        const uint8_t* term;  // the delimiter or line end after the field
        uint32_t raw;         // bytes from text to the term or closing quote
        uint32_t len;         // less where doubled quotes stand for one
        const uint8_t b = *f; // f <= end, which is a valid byte
        if (b != QUOTE) {
            if (R.commaMode && b == BLANK)
                break;
            term = scan.takeStop();
            if (!term)
                break;
            text = f;
            len = raw = static_cast<uint32_t>(term - f);
        } else {
            text = f + 1;
            const uint8_t* close = scan.findQuote(text);
            uint32_t pairs = 0;
            // Doubled quotes stand for one. A quote found lies before the
            // fast end: the byte after it is valid.
            while (close && close[1] == QUOTE) {
                ++pairs;
                close = scan.findQuote(close + 2);
            }
            if (!close)
                break;
            // Text after the closing quote: general rules.
            term = scan.takeStopFrom(close + 1);
            if (term != close + 1)
                break;
            raw = static_cast<uint32_t>(close - text);
            len = raw - pairs;
        }
        if constexpr (kStore) {
            if (raw == len)
                storeText(dst, text, len, bufEnd, capacity, &dirty);
            else
                storeUndoubled(dst, text, raw, len, capacity, &dirty);
        }
        const uint8_t t = *term;
        f = term + 1;
        if (t != R.delim) { // CR or LF
            if constexpr (kStore)
                ctx.lFieldDirty = dirty;
            endRowAt(s, f, t);
            onField(len);
            return;
        }
        onField(len);
    }
    if constexpr (kStore)
        ctx.lFieldDirty = dirty;
    if (f != first) { // the last field cut ended at a delimiter
        s.lpCursor = const_cast<uint8_t*>(f);
        s.wLastStatus = 0;
        s.lLastTerm = R.delim;
    }
}

// Cuts the fields of the current row that take the quick path (see
// quickField), one after another with the stream's position held in
// locals, and hands each one's length to onField (with kStore its text
// stands zero-terminated at the start of fieldBuf). Each field's end is
// taken from the bit masks of the buffer's 32-byte blocks (blockscan.h).
// Stops after the field that ends the row, or before a field that needs
// the general rules; the stream is then left exactly as if cutField had
// cut the fields one by one. onField must not touch the stream.
template <bool kStore, class OnField>
[[gnu::always_inline]] inline void quickFields(FaeContext& ctx, TextStream& s, const Rules& rules,
                                               OnField&& onField) {
    if (s.bLeadBytes || s.lEofCount != 0 || (s.lLastTerm == CR && s.wLastStatus == 0))
        return;
    if (&rules == &kCommaRules)
        quickFieldsOf<kStore, kCommaRules>(ctx, s, onField);
    else if (&rules == &kTabRules)
        quickFieldsOf<kStore, kTabRules>(ctx, s, onField);
    else
        quickFieldsOf<kStore, kNoDelimRules>(ctx, s, onField);
}

} // namespace cutting
