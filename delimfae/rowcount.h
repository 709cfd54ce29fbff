// rowcount.h - the field statistics of whole rows, one after another, for
// the scan of the whole file in field map discovery.
//
// The fields are cut as quickFields cuts them, but the loop goes on from
// row to row with the scanner's state kept, so that a row costs no more
// than its fields. A row that needs the general rules anywhere is left to
// them whole.
#pragma once

#include "delimfae/blockscan.h"
#include "delimfae/cutfield.h"
#include "delimfae/quickfields.h"

#include <cstdint>

namespace cutting {

// quickRows for the rules R.
template <const Rules& R, class OnRow> void quickRowsOf(TextStream& s, OnRow&& onRow) {
    const uint8_t* f = s.lpCursor; // the next field's first byte
    const uint8_t* const end = s.lpFastEnd;
    if (f >= end)
        return;
    const uint8_t* const bufEnd = s.buffer + TS_BUFSIZE;
    BlockScanner<R.plainStops.ba, R.plainStops.bb, R.plainStops.bc> scan(f, end, bufEnd);
    int32_t fields = 0;
    bool text = false; // whether a field of the row is not empty
    for (;;) {
        const uint8_t* term;  // the delimiter or line end after the field
        const uint8_t b = *f; // f <= end, which is a valid byte
        if (b != QUOTE) {
            if (R.commaMode && b == BLANK)
                return;
            term = scan.takeStop();
            if (!term)
                return;
            text = text || term != f;
        } else {
            // Doubled quotes stand for one: a quoted part holding any
            // byte is text. A quote found lies before the fast end: the
            // byte after it is valid.
            const uint8_t* close = scan.findQuote(f + 1);
            while (close && close[1] == QUOTE)
                close = scan.findQuote(close + 2);
            if (!close)
                return;
            // Text after the closing quote: general rules.
            term = scan.takeStopFrom(close + 1);
            if (term != close + 1)
                return;
            text = text || close != f + 1;
        }
        ++fields;
        const uint8_t t = *term;
        f = term + 1;
        if (t == R.delim)
            continue;
        // The row's line end; CR LF and LF CR are one.
        if (f >= end) { // the stream takes the pair, refilling
            endRowAt(s, f, t);
            s.wLastStatus = END_OF_RECORD;
            onRow(fields, text);
            return;
        }
        if (*f == (t == CR ? LF : CR))
            ++f;
        s.lpCursor = const_cast<uint8_t*>(f);
        s.lLastTerm = CR;
        s.wLastStatus = END_OF_RECORD;
        onRow(fields, text);
        if (f >= end)
            return;
        scan.skipTo(f, bufEnd);
        fields = 0;
        text = false;
    }
}

// Measures whole rows from the cursor on, which stands at a row's start
// after END_OF_RECORD, each as measureRow would, and hands each one's
// number of fields and whether they hold text to onRow; stops before a
// row that needs the general rules, the stream then standing at its start
// (or after the pair of a line end the stream must take).
template <class OnRow> void quickRows(TextStream& s, const Rules& rules, OnRow&& onRow) {
    if (s.bLeadBytes || s.lEofCount != 0 || s.wLastStatus != END_OF_RECORD)
        return;
    if (&rules == &kCommaRules)
        quickRowsOf<kCommaRules>(s, onRow);
    else if (&rules == &kTabRules)
        quickRowsOf<kTabRules>(s, onRow);
    else
        quickRowsOf<kNoDelimRules>(s, onRow);
}

} // namespace cutting
