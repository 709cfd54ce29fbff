// rowloop_body.h - the row loop on one block scanner, Blocks (blockscan.h).
// rowloop.h includes this file once per scanner, each time inside the
// scanner's namespace; it has no include guard for that reason.

// The masks of the window that holds the next field: the field ends not
// yet taken. Where the row loop cuts field after field.
template <const Rules& R> class FieldWindows {
  public:
    // Stands at f, which lies at least a window before the limit.
    [[gnu::always_inline]] FieldWindows(const uint8_t* f, const uint8_t* limit)
        : limit_(limit), base_(f) {
        load();
    }

    // The next field end (delimiter or line end) not yet taken, taken; null
    // when it lies in no window wholly before the limit.
    [[gnu::always_inline]] const uint8_t* takeStop() {
        while (stops_ == 0) {
            if (!next())
                return nullptr;
        }
        const uint8_t* const p = base_ + __builtin_ctz(stops_);
        stops_ &= stops_ - 1;
        return p;
    }
    // Takes the field end at e, passing over those before it (inside a
    // quoted part); false when e is no field end or lies in no window
    // wholly before the limit.
    [[gnu::always_inline]] bool takeStopAt(const uint8_t* e) {
        while (e - base_ >= SCAN_WINDOW) {
            if (!next())
                return false;
        }
        const uint32_t bit = 1u << (e - base_);
        if (!(stops_ & bit))
            return false;
        stops_ &= ~(bit | (bit - 1));
        return true;
    }
    // The first double quote at or after p, in the 32 bytes from p on and
    // the ones after them; null when none lies wholly before the limit.
    [[gnu::always_inline]] const uint8_t* quoteFrom(const uint8_t* p) const {
        for (; limit_ - p >= SCAN_WINDOW; p += SCAN_WINDOW) {
            if (const uint32_t m = Blocks::quoteBits(p))
                return p + __builtin_ctz(m);
        }
        return nullptr;
    }

  private:
    [[gnu::always_inline]] void load() { stops_ = Blocks::template stopBits<R.delim>(base_); }
    [[gnu::always_inline]] bool next() {
        if (limit_ - base_ < 2 * SCAN_WINDOW)
            return false;
        base_ += SCAN_WINDOW;
        load();
        return true;
    }

    const uint8_t* const limit_;
    const uint8_t* base_; // the window's first byte
    uint32_t stops_;      // delimiters, CR and LF not yet taken
};

// Cuts the fields from the cursor on that take the quick path, one after
// another, and hands them to the sink. A field is quick when its first
// byte starts it plainly (not a blank in comma mode), its end lies in a
// window wholly before the limit and its text would not grow the field
// buffer; unquoted, it runs to the next delimiter or line end, whatever else
// it holds; quoted, to a closing quote followed by a delimiter or line end,
// doubled quotes standing for one. rowText is nonzero when a field of the
// row so far holds text, and is kept up to date. True when the sink
// stopped at a row's end; false when the general rules must take the next
// field, the cursor standing at its first byte.
template <const Rules& R, class Sink>
[[gnu::always_inline]] inline bool quickFields(Reader& r, Sink& sink, uint32_t& rowText) {
    TextStream& s = r.stream;
    // The field buffer's zeros held here, where the host's calls cannot
    // touch them, and given back before each field goes to the sink.
    uint32_t& theDirty = r.field.tail.lDirty;
    uint32_t dirty = theDirty;
    const uint8_t* f = s.lpCursor; // the next field's first byte
    const uint8_t* const limit = s.lpFastEnd;
    if (limit - f < SCAN_WINDOW)
        return false;
    const uint8_t* const bufEnd = s.buffer + TS_BUFSIZE;
    char* const dst = r.field.buf.lpData;
    const uint32_t capacity = r.field.buf.lCapacity;
    // Stored a byte at a time, byte n of a text needs n plus the reserve
    // within the capacity: a longer text grows the buffer, by the general
    // rules. Without stored texts any length will do.
    uint32_t longest = UINT32_MAX;
    if constexpr (Sink::kStoresText) {
        if (!dst || capacity < GB_RESERVE + 16)
            return false;
        longest = capacity - GB_RESERVE + 1;
    }
    enum { NOTHING_CUT, AFTER_DELIM, AFTER_ROW } last = NOTHING_CUT;
    // No field that ends before f + longest is longer than that.
    const uint8_t* const scanLimit =
        static_cast<uint32_t>(limit - f) > longest ? f + longest : limit;
    if (scanLimit - f < SCAN_WINDOW)
        return false;
    FieldWindows<R> windows(f, scanLimit);
    for (;;) {
        const uint8_t* e; // the delimiter or line end after the field
        const uint8_t* text = f;
        uint32_t raw;          // the text's bytes as they stand
        bool undouble = false; // doubled quotes among them
        if (*f != QUOTE) {
            if (R.commaMode && *f == BLANK)
                break;
            e = windows.takeStop();
            if (!e)
                break;
            raw = static_cast<uint32_t>(e - f);
        } else {
            // The closing quote: a quote not doubled. A quote found lies in
            // a window before the limit, so the byte after it is valid.
            const uint8_t* q = windows.quoteFrom(f + 1);
            while (q && q[1] == QUOTE) {
                undouble = true;
                q = windows.quoteFrom(q + 2);
            }
            if (!q)
                break;
            e = q + 1;
            if (!windows.takeStopAt(e))
                break; // text after the closing quote: general rules
            text = f + 1;
            raw = static_cast<uint32_t>(q - text);
        }
        READING_TRACE_QUICK(s, e);
        uint32_t len = raw; // a span's raw length: text exactly when its text has any
        if constexpr (takesRawSpans<Sink>) {
            // The text stays where it stands; the sink takes it from there.
        } else if constexpr (Sink::kStoresText) {
            if (undouble) {
                theDirty = dirty;
                len = storeUndoubled(r.field.buf, r.field.tail, text, raw);
                dirty = theDirty;
            } else {
                storeText(dst, dirty, capacity, text, raw, bufEnd);
            }
            // The sink may fail the call: the buffer's zeros stay true.
            theDirty = dirty;
        } else if (undouble) {
            len = undoubledLength(text, raw);
        }
        const uint8_t t = *e;
        f = e + 1;
        rowText |= len;
        if (t == R.delim) {
            last = AFTER_DELIM;
            if constexpr (takesRawSpans<Sink>)
                sink.fieldSpan(text, raw, undouble, f);
            else
                sink.field(dst, len);
            continue;
        }
        // CR LF and LF CR are one line end. The byte after e is at most the
        // limit, which is valid.
        if (*f == pairOf(t)) {
            ++f;
            windows.takeStop(); // the pair's second byte
        }
        last = AFTER_ROW;
        if constexpr (takesRawSpans<Sink>)
            sink.fieldSpan(text, raw, undouble, f);
        else
            sink.field(dst, len);
        const bool data = rowText != 0;
        rowText = 0;
        const uint32_t lNextPos = tsPosOf(s, f);
        if (!(data ? sink.rowEnd(lNextPos) : sink.rowPassedOver(lNextPos))) {
            s.lpCursor = const_cast<uint8_t*>(f);
            s.tok.recordEnded();
            return true;
        }
    }
    s.lpCursor = const_cast<uint8_t*>(f);
    if (last == AFTER_DELIM)
        s.tok.fieldEnded(R.delim);
    else if (last == AFTER_ROW)
        s.tok.recordEnded();
    return false;
}

// The quotes that follow a quote in the window at base; start is the
// scan's first window, where the byte before does not count. Looked at
// only where a row's text is in question.
[[gnu::always_inline]] inline uint32_t quotePairs(const uint8_t* base, const uint8_t* start) {
    const uint32_t q = Blocks::quoteBits(base);
    const uint32_t before = base != start && base[-1] == QUOTE ? 1u : 0u;
    return q & (q << 1 | before);
}

// Measures whole rows from the cursor on, which stands at a row's first
// byte, from the masks alone: the number of field ends and whether a byte
// of text lies between them. True when the sink stopped after a row; false
// when the general rules must take the next row, the cursor standing at
// its first byte.
//
// Most windows hold no line end and no odd byte: one test of their quick
// bits tells them, and they only add to the row's counts. Where the test
// fails, each such byte in turn ends a row or the scan.
template <const Rules& R, class Sink>
[[gnu::always_inline]] inline bool quickRows(Reader& r, Sink& sink) {
    TextStream& s = r.stream;
    const uint8_t* const start = s.lpCursor;
    const uint8_t* base = start;
    const uint8_t* const limit = s.lpFastEnd;
    if (limit - base < SCAN_WINDOW)
        return false;
    const uint8_t* row = base; // the next row's first byte
    uint32_t fields = 0;       // the row's field ends so far
    uint32_t text = 0;         // text bytes of the row so far (only whether any)
    bool cut = false;          // a row was measured
    bool stopped = false;      // the sink asked to stop
    FieldStructure structure;
    // The first window starts a row: the byte before it is not looked at.
    uint32_t prev = PREV_STOP;
    QuickBits q = Blocks::template firstQuickBits<R.delim, R.commaMode>(base, prev);
    for (;;) {
        const uint32_t inside = structure.next(Blocks::quoteParity(q.quote));
        const uint32_t stops = q.stop & ~inside;
        uint32_t events = FieldStructure::events(q, inside);
        if (events == 0) [[likely]] {
            fields += Blocks::popcount(stops);
            if (text == 0) // mostly known after the row's first bytes
                text = FieldStructure::text(q, inside, quotePairs(base, start));
        } else {
            // The bits of the rows not yet measured: the row lies at most
            // one byte into the window (the pair of a line end).
            uint32_t live = ~0u << (row > base ? 1 : 0);
            const uint32_t textBits = FieldStructure::text(q, inside, quotePairs(base, start));
            events &= live;
            bool odd = false;
            while (events != 0) {
                const uint32_t k = static_cast<uint32_t>(__builtin_ctz(events));
                const uint8_t b = base[k];
                if (b != CR && b != LF) {
                    odd = true; // the row that holds it goes to the general rules
                    break;
                }
                READING_TRACE_QUICK(s, base + k);
                uint32_t mine = live & ((2u << k) - 1); // up to the line end
                fields += Blocks::popcount(stops & mine);
                text |= textBits & mine;
                // CR LF and LF CR are one line end; the byte after it is at
                // most the limit, which is valid.
                const bool paired = base[k + 1] == pairOf(b);
                if (paired)
                    mine |= 2u << k; // (in the next window when k is 31)
                row = base + k + 1 + (paired ? 1 : 0);
                cut = true;
                const uint32_t lNextPos = tsPosOf(s, row);
                const bool go = text != 0 ? sink.rowEnd(fields, lNextPos)
                                          : sink.rowPassedOver(fields, lNextPos);
                fields = 0;
                text = 0;
                if (!go) {
                    stopped = true;
                    break;
                }
                live &= ~mine;
                events &= live;
            }
            if (odd || stopped)
                break;
            fields += Blocks::popcount(stops & live);
            text |= textBits & live;
        }
        base += SCAN_WINDOW;
        if (limit - base < SCAN_WINDOW)
            break;
        q = Blocks::template quickBits<R.delim, R.commaMode>(base, prev);
    }
    s.lpCursor = const_cast<uint8_t*>(row);
    if (cut)
        s.tok.recordEnded();
    return stopped;
}

// A whole-row sink's row where it cannot be measured whole: counted field
// by field, by the general rules, or by the quick fields where a row does
// not start at the cursor.
struct RowCount {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = false;
    uint32_t lFields = 0;
    uint32_t lText = 0; // nonzero when a field so far holds text
    bool bData = false; // the row, once ended, held data
    [[gnu::always_inline]] void field(const char*, uint32_t) { ++lFields; }
    // The quick fields stop at the row's end; the loop hands the row on.
    [[gnu::always_inline]] bool rowEnd(uint32_t) {
        bData = true;
        return false;
    }
    [[gnu::always_inline]] bool rowPassedOver(uint32_t) {
        bData = false;
        return false;
    }
    // Only the general rules drop blanks; the loop tells the sink itself.
    void blanksDropped() {}
};

// A row counted field by field goes to the whole-row sink.
template <class Sink>
[[gnu::always_inline]] inline bool rowToSink(Sink& sink, RowCount& row, bool bData,
                                             uint32_t lNextPos) {
    const uint32_t lFields = row.lFields;
    row = RowCount{};
    return bData ? sink.rowEnd(lFields, lNextPos) : sink.rowPassedOver(lFields, lNextPos);
}

// The row loop for the rules R (readRows in rowloop.h). With kInRow the
// stream stands in a row, which already has a field with text when
// rowText0 is nonzero (readRowsOn); else at a row's start.
template <const Rules& R, bool kInRow, class Sink>
ROW_LOOP_INLINE int16_t rowLoop(Reader& r, Sink& sink, [[maybe_unused]] uint32_t rowText0) {
    TextStream& s = r.stream;
    const bool quick = !generalRulesOnly() && !tsHasLeadBytes(s);
    RowCount row;         // whole-row sinks: the row being counted field by field
    uint32_t rowText = 0; // field sinks: nonzero when a field of the row so far holds text
    if constexpr (kInRow) {
        row.lText = rowText0;
        rowText = rowText0;
    }
    for (;;) {
        if (quick && !tsAtEnd(s) && !s.tok.lineEndPending()) {
            if constexpr (Sink::kWholeRows) {
                if (s.tok.atRecordStart()) {
                    if (quickRows<R>(r, sink))
                        return END_OF_RECORD;
                } else if (quickFields<R>(r, row, row.lText)) {
                    // The quick fields ended the row; the loop goes on after it.
                    if (!rowToSink(sink, row, row.bData, tsBytePos(s)))
                        return END_OF_RECORD;
                    continue;
                }
            } else if (quickFields<R>(r, sink, rowText)) {
                return END_OF_RECORD;
            }
        }
        uint32_t len = 0;
        bool blanks = false;
        const int16_t status = generalField<Sink::kStoresText>(r, R, &len, &blanks);
        if (blanks) [[unlikely]]
            sink.blanksDropped();
        if (status == 0) {
            if constexpr (Sink::kWholeRows) {
                ++row.lFields;
                row.lText |= len;
            } else {
                rowText |= len;
                sink.field(r.field.buf.lpData, len);
            }
            continue;
        }
        if (status != END_OF_RECORD)
            return END_OF_FILE;
        const uint32_t lNextPos = tsBytePos(s);
        if constexpr (Sink::kWholeRows) {
            if (!rowToSink(sink, row, row.lText != 0, lNextPos))
                return END_OF_RECORD;
        } else {
            const bool data = rowText != 0;
            rowText = 0;
            if (!(data ? sink.rowEnd(lNextPos) : sink.rowPassedOver(lNextPos)))
                return END_OF_RECORD;
        }
    }
}
