// rowloop_body.h - the row loop on one block scanner, Blocks. rowloop.h
// includes this file once per scanner, each time inside a namespace of its
// own that defines Blocks; it has no include guard for that reason.

// Cuts the fields from the cursor on that the masks follow, one after
// another, and hands them to the sink. True when the sink stopped at a
// record's end; false when the general rules must take the next field, the
// cursor standing at its first byte.
template <const Rules& R, class Sink>
[[gnu::always_inline]] inline bool quickFields(FaeContext& ctx, Sink& sink) {
    TextStream& s = ctx.stream;
    const uint8_t* f = s.lpCursor; // the next field's first byte
    const uint8_t* const limit = s.lpFastEnd;
    if (limit - f < SCAN_WINDOW)
        return false;
    const uint8_t* const bufEnd = s.buffer + TS_BUFSIZE;
    // Stored a byte at a time, byte n of a text needs n plus the reserve
    // within the capacity: a longer text grows the buffer, by the general
    // rules.
    uint32_t longest = 0;
    if constexpr (Sink::kStoresText) {
        const GrowBuffer& buf = ctx.fieldBuf;
        if (!buf.lpData || buf.lCapacity < GB_RESERVE + SCAN_BLOCK)
            return false;
        longest = buf.lCapacity - GB_RESERVE + 1;
    }
    enum { NOTHING_CUT, AFTER_DELIM, AFTER_ROW } last = NOTHING_CUT;
    bool paired = false; // the last row's line end was a pair

    FieldStructure structure;
    const uint8_t* base = f; // the window's first byte
    WindowFields w = structure.next(Blocks::template window<R.delim, R.commaMode>(base));
    uint32_t stops = w.stops;  // field ends from f on
    uint32_t pairs = w.pairs;  // doubled quotes from f on
    bool earlierPairs = false; // doubled quotes of this field in earlier windows
    const uint8_t* odd = w.odd ? base + __builtin_ctz(w.odd) : limit;
    for (;;) {
        while (stops == 0) {
            base += SCAN_WINDOW;
            if (limit - base < SCAN_WINDOW)
                break;
            w = structure.next(Blocks::template window<R.delim, R.commaMode>(base));
            if (odd == limit && w.odd)
                odd = base + __builtin_ctz(w.odd);
            earlierPairs = earlierPairs || pairs != 0;
            const uint32_t keep = f > base ? ~0u << (f - base) : ~0u;
            stops = w.stops & keep;
            pairs = w.pairs & keep;
        }
        if (stops == 0)
            break; // the field does not end in the windows before the limit
        const auto k = static_cast<uint32_t>(__builtin_ctz(stops));
        const uint8_t* const e = base + k; // the delimiter or line end after the field
        if (odd < e)
            break;
        const uint32_t upToEnd = (2u << k) - 1; // bits 0 to k
        const bool quoted = *f == QUOTE;
        const uint8_t* const text = quoted ? f + 1 : f;
        // Without the closing quote, which stands right before e.
        const auto raw = static_cast<uint32_t>(e - text) - (quoted ? 1 : 0);
        const bool undouble = earlierPairs || (pairs & upToEnd) != 0;
        uint32_t len = raw;
        if constexpr (Sink::kStoresText) {
            if (raw > longest)
                break;
            if (undouble)
                len = storeUndoubled(ctx.fieldBuf, ctx.fieldTail, text, raw);
            else
                storeText(ctx.fieldBuf, ctx.fieldTail, text, raw, bufEnd);
        } else if (undouble) {
            len = undoubledLength(text, raw);
        }
        const uint8_t t = *e;
        stops &= ~upToEnd;
        pairs &= ~upToEnd;
        earlierPairs = false;
        f = e + 1;
        if (t == R.delim) {
            last = AFTER_DELIM;
            sink.field(len);
            continue;
        }
        // CR LF and LF CR are one line end. The byte after e is at most the
        // limit, which is valid.
        paired = *f == pairOf(t);
        if (paired) {
            ++f;
            stops &= ~(2u << k);
        }
        last = AFTER_ROW;
        sink.field(len);
        if (!sink.rowEnd()) {
            s.lpCursor = const_cast<uint8_t*>(f);
            s.wLastStatus = END_OF_RECORD;
            s.lLastTerm = CR;
            s.bTermPaired = paired ? 1 : 0;
            return true;
        }
    }
    s.lpCursor = const_cast<uint8_t*>(f);
    if (last == AFTER_DELIM) {
        s.wLastStatus = 0;
        s.lLastTerm = R.delim;
    } else if (last == AFTER_ROW) {
        s.wLastStatus = END_OF_RECORD;
        s.lLastTerm = CR;
        s.bTermPaired = paired ? 1 : 0;
    }
    return false;
}

// Measures whole rows from the cursor on, which stands at a row's first
// byte, from the masks alone: the number of field ends and whether a byte
// of text lies between them. True when the sink stopped after a row; false
// when the general rules must take the next row, the cursor standing at
// its first byte.
template <const Rules& R, class Sink>
[[gnu::always_inline]] inline bool quickRows(FaeContext& ctx, Sink& sink) {
    TextStream& s = ctx.stream;
    const uint8_t* row = s.lpCursor; // the next row's first byte
    const uint8_t* const limit = s.lpFastEnd;
    if (limit - row < SCAN_WINDOW)
        return false;
    bool cut = false;     // a row was measured
    bool paired = false;  // its line end was a pair
    bool stopped = false; // the sink asked to stop
    uint32_t fields = 0;  // the row's field ends so far
    bool text = false;    // the row holds text so far
    FieldStructure structure;
    for (const uint8_t* base = row; limit - base >= SCAN_WINDOW; base += SCAN_WINDOW) {
        const WindowFields w = structure.next(Blocks::template window<R.delim, R.commaMode>(base));
        // The bits of the rows not yet measured (row lies at most one byte
        // into the window: the pair of a line end).
        uint32_t keep = row > base ? ~0u << (row - base) : ~0u;
        uint32_t lines = w.lines & keep;
        bool odd = false;
        while (lines != 0) {
            const auto k = static_cast<uint32_t>(__builtin_ctz(lines));
            const uint32_t mine = keep & ((2u << k) - 1);
            if (w.odd & mine) {
                odd = true;
                break;
            }
            fields += Blocks::popcount(w.stops & mine);
            text = text || (w.text & mine) != 0;
            const uint8_t t = base[k];
            const uint8_t* next = base + k + 1; // at most the limit, which is valid
            paired = *next == pairOf(t);
            if (paired)
                ++next;
            row = next;
            cut = true;
            const uint32_t lNextPos = s.lReadPos + static_cast<uint32_t>(row - s.lpBufStart);
            const bool go = sink.row(fields, text, lNextPos);
            fields = 0;
            text = false;
            if (!go) {
                stopped = true;
                break;
            }
            const ptrdiff_t off = row - base;
            keep = off >= SCAN_WINDOW ? 0 : ~0u << off;
            lines &= keep;
        }
        if (odd || stopped || (w.odd & keep) != 0)
            break;
        fields += Blocks::popcount(w.stops & keep);
        text = text || (w.text & keep) != 0;
    }
    s.lpCursor = const_cast<uint8_t*>(row);
    if (cut) {
        s.wLastStatus = END_OF_RECORD;
        s.lLastTerm = CR;
        s.bTermPaired = paired ? 1 : 0;
    }
    return stopped;
}

// The row loop for the rules R (readRows in rowloop.h).
template <const Rules& R, class Sink> int16_t rowLoop(FaeContext& ctx, Sink& sink) {
    TextStream& s = ctx.stream;
    const bool quick = !generalRulesOnly() && !tsHasLeadBytes(s);
    // Whole-row sinks: the row the general rules are cutting.
    uint32_t fields = 0;
    bool text = false;
    for (;;) {
        if (quick && !tsAtEnd(s)) {
            if constexpr (Sink::kWholeRows) {
                if (atRecordStart(s) && quickRows<R>(ctx, sink))
                    return END_OF_RECORD;
            } else if (!lineEndPending(s) && quickFields<R>(ctx, sink)) {
                return END_OF_RECORD;
            }
        }
        uint32_t len = 0;
        const int16_t status = generalField<Sink::kStoresText>(ctx, R, &len);
        if (status == 0) {
            if constexpr (Sink::kWholeRows) {
                ++fields;
                text = text || len != 0;
            } else {
                sink.field(len);
            }
            continue;
        }
        if (status != END_OF_RECORD)
            return END_OF_FILE;
        if constexpr (Sink::kWholeRows) {
            const bool go = sink.row(fields, text, tsBytePos(s));
            fields = 0;
            text = false;
            if (!go)
                return END_OF_RECORD;
        } else if (!sink.rowEnd()) {
            return END_OF_RECORD;
        }
    }
}
