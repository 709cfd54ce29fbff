// cutfield.h - the tokenizer's common path, inline for the loops that cut
// a file field by field (record retrieval, the field statistics). The
// general rules behind it are in tokenizer.cpp.
#pragma once

#include "delimfae/context.h"
#include "delimfae/fieldtext.h"
#include "delimfae/frame.h"
#include "delimfae/runscan.h"
#include "delimfae/textstream.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cutting {

inline constexpr int32_t QUOTE = '"';
inline constexpr int32_t BLANK = ' ';
inline constexpr int32_t CR = '\r';
inline constexpr int32_t LF = '\n';
// The DOS end-of-file mark.
inline constexpr uint8_t DOS_EOF = 26;

inline constexpr uint32_t CHUNK = 16;

// What the delimiter mode decides.
struct Rules {
    bool commaMode;
    int32_t delim;     // -1 when there is none
    uint8_t delimByte; // for the run search; LF stands in when there is none
    uint8_t plainStop; // classes that end an unquoted run
    StopBytes plainStops;
};

inline constexpr Rules kTabRules = {false, '\t', '\t', CC_LEAD | CC_LINE | CC_TAB, {'\t', CR, LF}};
inline constexpr Rules kCommaRules = {true, ',', ',', CC_LEAD | CC_LINE | CC_COMMA, {',', CR, LF}};
inline constexpr Rules kNoDelimRules = {false, -1, LF, CC_LEAD | CC_LINE, {LF, CR, LF}};
inline constexpr StopBytes kQuoteStops = {QUOTE, QUOTE, QUOTE};

inline const Rules& rulesOf(const FaeContext& ctx) {
    return ctx.wDelimMode == 1 ? kCommaRules : ctx.wDelimMode == 0 ? kTabRules : kNoDelimRules;
}

inline int16_t endRecord(TextStream& s) {
    s.wLastStatus = END_OF_RECORD;
    return END_OF_RECORD;
}

// The first stop byte in [p, end), searched a chunk at a time; with kStore
// each chunk is first copied to dst (offset 0 for p), as long as its offset
// is at most lastStart. Null when a chunk no longer fits before end or in
// dst; *lpWritten is the end of what was copied.
template <bool kStore>
[[gnu::always_inline]] inline const uint8_t* chunkScan(const uint8_t* p, const uint8_t* end,
                                                       const StopBytes& stops, char* dst,
                                                       uint32_t lastStart, uint32_t* lpWritten) {
    uint32_t off = 0;
    while (end - p >= static_cast<ptrdiff_t>(CHUNK)) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (kStore) {
            if (off > lastStart)
                return nullptr;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off), x);
            *lpWritten = off + CHUNK;
        }
        const unsigned mask = stops.match(x);
        if (mask)
            return p + __builtin_ctz(mask);
        p += CHUNK;
        off += CHUNK;
    }
    return nullptr;
}

// The common field, cut without the general machinery: unquoted, or quoted
// without doubled quotes and closed right before its delimiter or line
// end; wholly inside the fast part of the buffer; in a code page without
// lead bytes. The result is the one the general rules give. Answers false,
// having consumed nothing, for any other field.
template <bool kStore>
[[gnu::always_inline]] inline bool quickField(FaeContext& ctx, TextStream& s, const Rules& rules,
                                              uint32_t* lpLen) {
    const uint8_t* p = s.lpCursor;
    const uint8_t* const end = s.lpFastEnd;
    if (p >= end || s.bLeadBytes)
        return false;
    const bool quoted = *p == QUOTE;
    if (quoted)
        ++p;
    else if (rules.commaMode && *p == BLANK)
        return false;
    char* dst = nullptr;
    uint32_t lastStart = 0;
    if constexpr (kStore) {
        const GrowBuffer& buf = ctx.fieldBuf;
        // Without growing: each chunk's last byte plus the reserve fits.
        if (!buf.lpData || buf.lCapacity < GB_RESERVE + CHUNK)
            return false;
        dst = buf.lpData;
        lastStart = buf.lCapacity - GB_RESERVE - (CHUNK - 1);
    }
    uint32_t written = 0;
    const StopBytes& stops = quoted ? kQuoteStops : rules.plainStops;
    const uint8_t* const stop = chunkScan<kStore>(p, end, stops, dst, lastStart, &written);
    // What ends the field: the stop byte, or the byte after a closing quote.
    const uint8_t* const term = quoted && stop ? stop + 1 : stop;
    // (No byte is a lead byte here: the class is that of a delimiter or line end.)
    const bool cut = term && term < end && (s.abClass[*term] & rules.plainStop);
    if (!cut) {
        if constexpr (kStore)
            ctx.lFieldDirty = std::max(ctx.lFieldDirty, written);
        return false;
    }
    const uint32_t len = static_cast<uint32_t>(stop - p);
    const uint8_t t = *term;
    s.lpCursor = const_cast<uint8_t*>(term) + 1;
    if (t == CR || t == LF) {
        // CR LF and LF CR are one line end.
        if (tsPeekChar(s) == (t == CR ? LF : CR))
            tsGetChar(s);
        s.lLastTerm = CR;
    } else {
        s.lLastTerm = rules.delim;
    }
    if constexpr (kStore)
        clearBehindText(ctx, len, written);
    *lpLen = len;
    s.wLastStatus = 0;
    return true;
}

// A field by the general rules (tokenizer.cpp).
template <bool kStore>
int16_t slowField(FaeContext& ctx, TextStream& s, const Rules& rules, uint32_t* lpLen);

// The next field of curContext's stream, as getField (kStore) or
// measureField describe it.
template <bool kStore> [[gnu::always_inline]] inline int16_t cutField(uint32_t* lpLen) {
    FaeContext& ctx = *curContext;
    TextStream& s = ctx.stream;
    *lpLen = 0;
    // The field that ended a line is followed by the end of its record.
    if (s.lLastTerm == CR && s.wLastStatus == 0)
        return endRecord(s);
    if (s.lEofCount != 0) {
        if (s.wLastStatus == END_OF_RECORD) {
            s.wLastStatus = END_OF_FILE;
            return END_OF_FILE;
        }
        return endRecord(s);
    }
    const Rules& rules = rulesOf(ctx);
    if (quickField<kStore>(ctx, s, rules, lpLen))
        return 0;
    return slowField<kStore>(ctx, s, rules, lpLen);
}

} // namespace cutting
