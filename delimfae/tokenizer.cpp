// tokenizer.cpp - the reading rules: delimiters, double quotes, line ends
// and the end of the file.
//
// The common field is cut in cutfield.h. Here is the general case: runs of
// ordinary bytes are taken straight from the stream's buffer and copied in
// one piece; every character that matters (a delimiter, a line end, a
// quote, a lead byte, the end of a buffer) goes through tsGetChar.
#include "delimfae/tokenizer.h"

#include "delimfae/quickfields.h"
#include "delimfae/rowcount.h"

#include <algorithm>
#include <cstring>

namespace cutting {

namespace {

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

} // namespace

// A field by the general rules, one character at a time between runs.
template <bool kStore>
int16_t slowField(FaeContext& ctx, TextStream& s, const Rules& rules, uint32_t* lpLen) {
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

template int16_t slowField<true>(FaeContext&, TextStream&, const Rules&, uint32_t*);
template int16_t slowField<false>(FaeContext&, TextStream&, const Rules&, uint32_t*);

} // namespace cutting

int16_t getField(uint32_t* lpLen) {
    return cutting::cutField<true>(lpLen);
}

int16_t measureField(uint32_t* lpLen) {
    return cutting::cutField<false>(lpLen);
}

int16_t measureRow(int32_t* lpFields, uint32_t* lpTextBytes) {
    FaeContext& ctx = *curContext;
    const cutting::Rules& rules = cutting::rulesOf(ctx);
    int32_t fields = 0;
    uint32_t textBytes = 0;
    int16_t status;
    for (;;) {
        cutting::quickFields<false>(ctx, ctx.stream, rules, [&](uint32_t lLen) {
            ++fields;
            textBytes += lLen;
        });
        uint32_t lLen = 0;
        status = cutting::cutField<false>(&lLen);
        if (status != 0)
            break;
        ++fields;
        textBytes += lLen;
    }
    *lpFields = fields;
    *lpTextBytes = textBytes;
    return status;
}

void measureRows(int32_t* lpMaxFields, uint32_t* lpRowsWithText) {
    FaeContext& ctx = *curContext;
    const cutting::Rules& rules = cutting::rulesOf(ctx);
    int32_t maxFields = 0;
    uint32_t rowsWithText = 0;
    auto onRow = [&](int32_t fields, bool text) {
        maxFields = std::max(maxFields, fields);
        rowsWithText += text ? 1 : 0;
    };
    for (;;) {
        // Whole rows where they allow it, then one by the field.
        cutting::quickRows(ctx.stream, rules, onRow);
        int32_t fields = 0;
        uint32_t textBytes = 0;
        if (measureRow(&fields, &textBytes) != END_OF_RECORD)
            break;
        onRow(fields, textBytes != 0);
    }
    *lpMaxFields = maxFields;
    *lpRowsWithText = rowsWithText;
}
