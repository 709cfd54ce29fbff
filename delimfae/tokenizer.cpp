// tokenizer.cpp - the reading rules: delimiters, double quotes, line ends
// and the end of the file.
//
// Runs of ordinary bytes are taken straight from the stream's buffer and
// copied in one piece; every character that matters (a delimiter, a line
// end, a quote, a lead byte, the end of a buffer) goes through tsGetChar.
#include "delimfae/tokenizer.h"

#include "delimfae/context.h"
#include "delimfae/fieldtext.h"
#include "delimfae/frame.h"
#include "delimfae/runscan.h"
#include "lib/ktsync/expbuff.h"
#include "lib/ktsync/jumperrs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t QUOTE = '"';
constexpr int32_t BLANK = ' ';
constexpr int32_t CR = '\r';
constexpr int32_t LF = '\n';
// The DOS end-of-file mark.
constexpr uint8_t DOS_EOF = 26;

constexpr uint32_t CHUNK = 16;

// What the delimiter mode decides.
struct Rules {
    bool commaMode;
    int32_t delim;     // -1 when there is none
    uint8_t delimByte; // for the run search; LF stands in when there is none
    uint8_t plainStop; // classes that end an unquoted run
    StopBytes plainStops;
};

constexpr Rules kTabRules = {false, '\t', '\t', CC_LEAD | CC_LINE | CC_TAB, {'\t', CR, LF}};
constexpr Rules kCommaRules = {true, ',', ',', CC_LEAD | CC_LINE | CC_COMMA, {',', CR, LF}};
constexpr Rules kNoDelimRules = {false, -1, LF, CC_LEAD | CC_LINE, {LF, CR, LF}};
constexpr StopBytes kQuoteStops = {QUOTE, QUOTE, QUOTE};

const Rules& rulesOf(const FaeContext& ctx) {
    return ctx.wDelimMode == 1 ? kCommaRules : ctx.wDelimMode == 0 ? kTabRules : kNoDelimRules;
}

// Takes the bytes at the cursor that need no decision and lie before the
// stream's fast end, and appends them.
template <bool kStore>
inline void takeRun(TextStream& s, FieldText<kStore>& text, const Rules& rules, bool quoted) {
    const uint8_t* const start = s.lpCursor;
    const uint8_t* const end = s.lpFastEnd;
    if (start >= end)
        return;
    const uint8_t* p = start;
    if (s.bLeadBytes) {
        p = findClass(start, end, s.abClass, quoted ? CC_LEAD | CC_QUOTE : rules.plainStop);
        text.putRun(start, static_cast<uint32_t>(p - start));
    } else {
        const StopBytes& stops = quoted ? kQuoteStops : rules.plainStops;
        bool stopped;
        p = text.takeChunks(start, end, stops, &stopped);
        if (!stopped) { // the last bytes before the fast end, or a buffer about to grow
            const uint8_t* const rest = p;
            p = findAnyOf3(rest, end, stops.ba, stops.bb, stops.bc);
            text.putRun(rest, static_cast<uint32_t>(p - rest));
        }
    }
    s.lpCursor = const_cast<uint8_t*>(p);
}

int16_t endRecord(TextStream& s) {
    s.wLastStatus = END_OF_RECORD;
    return END_OF_RECORD;
}

template <bool kStore>
int16_t endField(TextStream& s, int32_t term, FieldText<kStore>& text, uint32_t* lpLen) {
    text.terminate();
    s.lLastTerm = term;
    *lpLen = text.length();
    s.wLastStatus = 0;
    return 0;
}

// The file ended inside a field. A last line without line end is
// delivered like any other; only a last line that holds nothing but the
// DOS end-of-file mark makes no record.
template <bool kStore>
int16_t endOfFileInField(TextStream& s, bool atLineStart, FieldText<kStore>& text,
                         uint32_t* lpLen) {
    if (text.length() != 0 && !(atLineStart && text.isOnly(DOS_EOF)))
        return endField(s, 0, text, lpLen);
    if (s.wLastStatus == END_OF_RECORD) {
        s.wLastStatus = END_OF_FILE;
        return END_OF_FILE;
    }
    s.lLastTerm = CR;
    return endRecord(s);
}

// The first stop byte in [p, end), searched a chunk at a time; with kStore
// each chunk is first copied to dst (offset 0 for p), as long as its offset
// is at most lastStart. Null when a chunk no longer fits before end or in
// dst; *lpWritten is the end of what was copied.
template <bool kStore>
inline const uint8_t* chunkScan(const uint8_t* p, const uint8_t* end, const StopBytes& stops,
                                char* dst, uint32_t lastStart, uint32_t* lpWritten) {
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
bool quickField(FaeContext& ctx, TextStream& s, const Rules& rules, uint32_t* lpLen) {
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

// A field by the general rules, one character at a time between runs.
template <bool kStore>
__attribute__((noinline)) int16_t slowField(FaeContext& ctx, TextStream& s, const Rules& rules,
                                            uint32_t* lpLen) {
    FieldText<kStore> text(ctx);
    const bool atLineStart = s.wLastStatus == END_OF_RECORD || s.lLastTerm == 0;

    // The first character: a quote opens a quoted part; in comma mode
    // blanks before the field are dropped.
    int32_t c;
    do {
        c = tsGetChar(s);
        if (s.lEofCount != 0)
            return endOfFileInField(s, atLineStart, text, lpLen);
    } while (rules.commaMode && c == BLANK);
    bool quoted = c == QUOTE;

    for (;;) {
        if (!quoted) {
            if (c == rules.delim)
                return endField(s, rules.delim, text, lpLen);
            if (c == CR || c == LF) {
                // CR LF and LF CR are one line end.
                const int32_t pair = c == CR ? LF : CR;
                if (tsPeekChar(s) == pair)
                    tsGetChar(s);
                return endField(s, CR, text, lpLen);
            }
            text.putChar(c);
        }
        takeRun(s, text, rules, quoted);
        c = tsGetChar(s);
        if (s.lEofCount != 0)
            return endOfFileInField(s, atLineStart, text, lpLen);
        if (quoted) {
            if (c != QUOTE) {
                text.putChar(c);
                continue;
            }
            if (tsPeekChar(s) != QUOTE) {
                quoted = false; // the closing quote; the field goes on unquoted
                c = tsGetChar(s);
                if (s.lEofCount != 0)
                    return endOfFileInField(s, atLineStart, text, lpLen);
                continue;
            }
            tsGetChar(s); // a doubled quote stands for one
            text.putChar(QUOTE);
            continue;
        }
    }
}

template <bool kStore> int16_t cutField(uint32_t* lpLen) {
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

} // namespace

int16_t getField(uint32_t* lpLen) {
    return cutField<true>(lpLen);
}

int16_t measureField(uint32_t* lpLen) {
    return cutField<false>(lpLen);
}
