// tokenizer.cpp - the reading rules: delimiters, double quotes, line ends
// and the end of the file (readrules.h says what depends on them).
//
// Characters come one at a time from the stream; runs of ordinary bytes
// between the characters that matter (a delimiter, a line end, a quote, a
// lead byte, the end of the buffer's fast part) are taken straight from the
// stream's buffer and copied in one piece.
#include "delimfae/reading/tokenizer.h"

#include "delimfae/reading/findbytes.h"
#include "lib/ktsync/expbuff.h"

#include <algorithm>
#include <cstring>

namespace reading {

namespace {

// Where the tokenizer puts a field's text: the reader's field store
// (kStore), or nowhere when only the field's length matters.
template <bool kStore> class FieldText {
  public:
    explicit FieldText(FieldStore& store) : store_(store), buf_(store.buf) {}
    // A text left unterminated (the call failed, or the text was dropped)
    // still lies in the buffer.
    ~FieldText() {
        if constexpr (kStore) {
            if (!buf_.lpData)
                store_.tail.clean();
            else
                store_.tail.touched(len_);
        }
    }
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;

    uint32_t length() const { return len_; }
    // True when the text is the single byte b.
    bool isOnly(uint8_t b) const { return len_ == 1 && first_ == b; }

    // One character: its one or two bytes.
    void putChar(int32_t c) {
        if (len_ == 0)
            first_ = static_cast<uint8_t>(c > 0xFF ? c >> 8 : c);
        if constexpr (kStore) {
            if (len_ + GB_RESERVE > buf_.lCapacity)
                grow();
            if (c > 0xFF)
                buf_.lpData[len_++] = static_cast<char>(c >> 8);
            buf_.lpData[len_++] = static_cast<char>(c);
        } else {
            len_ += c > 0xFF ? 2 : 1;
        }
    }

    // A run of single-byte characters. Room is made as it would be one
    // character at a time: each byte's position plus the reserve must fit.
    void putRun(const uint8_t* src, uint32_t n) {
        if (n && len_ == 0)
            first_ = src[0];
        if constexpr (kStore) {
            while (n) {
                if (len_ + GB_RESERVE > buf_.lCapacity)
                    grow();
                const uint32_t k = std::min(n, buf_.lCapacity - GB_RESERVE - len_ + 1);
                std::memcpy(buf_.lpData + len_, src, k);
                len_ += k;
                src += k;
                n -= k;
            }
        } else {
            len_ += n;
        }
    }

    // The text is complete: zeros behind it.
    void terminate() {
        if constexpr (kStore)
            store_.tail.endText(buf_, len_);
    }

  private:
    void grow() {
        if (store_.refuseGrowth)
            store_.refuseGrowth(buf_);
        const bool hadBlock = buf_.hBlock != nullptr;
        if (gbreserve(&buf_, len_)) {
            store_.checkGrown(buf_);
            if (!hadBlock) { // a block made anew is not cleared
                std::memset(buf_.lpData, 0, buf_.lCapacity);
                store_.tail.clean();
            }
        }
    }

    FieldStore& store_;
    GrowBuffer& buf_;
    uint32_t len_ = 0;
    uint8_t first_ = 0; // the text's first byte
};

// The first byte in [p, end) whose class has a bit of stop, or end.
const uint8_t* findClass(const uint8_t* p, const uint8_t* end, const uint8_t* classes,
                         uint8_t stop) {
    while (p < end && !(classes[*p] & stop))
        ++p;
    return p;
}

// Takes the bytes at the cursor that need no decision and lie before the
// stream's fast end, and appends them.
template <bool kStore>
void takeRun(TextStream& s, FieldText<kStore>& text, const Rules& rules, bool quoted) {
    uint8_t* const start = s.lpCursor;
    const uint8_t* const end = s.lpFastEnd;
    if (start >= end)
        return;
    const uint8_t* p;
    if (tsHasLeadBytes(s))
        p = findClass(start, end, s.abClass, quoted ? CC_LEAD | CC_QUOTE : rules.plainStop);
    else if (quoted)
        p = findAnyOf(start, end, QUOTE, QUOTE, QUOTE);
    else
        p = findAnyOf(start, end, rules.delim, CR, LF);
    const auto n = static_cast<uint32_t>(p - start);
    text.putRun(start, n);
    s.lpCursor = start + n;
}

template <bool kStore> int16_t deliver(FieldText<kStore>& text, uint32_t* lpLen) {
    text.terminate();
    *lpLen = text.length();
    return 0;
}

// The file ended inside a field. A last line without line end is
// delivered like any other; only a last line that holds nothing but the
// DOS end-of-file mark makes no record.
template <bool kStore>
int16_t endOfFileInField(TokenState& tok, bool atLineStart, FieldText<kStore>& text,
                         uint32_t* lpLen) {
    if (text.length() != 0 && !(atLineStart && text.isOnly(DOS_EOF))) {
        tok.fileEndedField();
        return deliver(text, lpLen);
    }
    if (tok.atRecordStart())
        return tok.fileEnded();
    return tok.recordEnded();
}

} // namespace

template <bool kStore>
int16_t generalField(Reader& r, const Rules& rules, uint32_t* lpLen, bool* lpbBlanksDropped) {
    TextStream& s = r.stream;
    TokenState& tok = s.tok;
    *lpLen = 0;
    *lpbBlanksDropped = false;
    if (tok.lineEndPending())
        return tok.recordEnded();
    if (tsAtEnd(s)) {
        if (tok.atRecordStart())
            return tok.fileEnded();
        return tok.recordEnded();
    }
    FieldText<kStore> text(r.field);
    const bool atLineStart = tok.fieldStartsLine();

    // The first character: a quote opens a quoted part; in comma mode
    // blanks before the field are dropped.
    int32_t c = tsGetChar(s);
    if (rules.commaMode && c == BLANK) {
        *lpbBlanksDropped = true;
        while (c == BLANK && !tsAtEnd(s))
            c = tsGetChar(s);
    }
    if (tsAtEnd(s))
        return endOfFileInField(tok, atLineStart, text, lpLen);
    bool quoted = c == QUOTE;

    for (;;) {
        if (!quoted) {
            if (c == rules.delim) {
                tok.fieldEnded(rules.delim);
                return deliver(text, lpLen);
            }
            if (c == CR || c == LF) {
                // CR LF and LF CR are one line end.
                if (tsPeekChar(s) == pairOf(static_cast<uint8_t>(c)))
                    tsGetChar(s);
                tok.lineEnded();
                return deliver(text, lpLen);
            }
            text.putChar(c);
        }
        takeRun(s, text, rules, quoted);
        c = tsGetChar(s);
        if (tsAtEnd(s))
            return endOfFileInField(tok, atLineStart, text, lpLen);
        if (quoted) {
            if (c != QUOTE) {
                text.putChar(c);
                continue;
            }
            if (tsPeekChar(s) != QUOTE) {
                quoted = false; // the closing quote; the field goes on unquoted
                c = tsGetChar(s);
                if (tsAtEnd(s))
                    return endOfFileInField(tok, atLineStart, text, lpLen);
                continue;
            }
            tsGetChar(s); // a doubled quote stands for one
            text.putChar(QUOTE);
            continue;
        }
    }
}

template int16_t generalField<true>(Reader&, const Rules&, uint32_t*, bool*);
template int16_t generalField<false>(Reader&, const Rules&, uint32_t*, bool*);

} // namespace reading
