// tokenizer.cpp - the reading rules: delimiters, double quotes, line ends
// and the end of the file.
//
// Runs of ordinary bytes are taken straight from the stream's buffer and
// copied in one piece; every character that matters (a delimiter, a line
// end, a quote, a lead byte, the end of a buffer) goes through tsGetChar.
#include "delimfae/tokenizer.h"

#include "delimfae/context.h"
#include "delimfae/frame.h"
#include "lib/ktsync/expbuff.h"
#include "lib/ktsync/jumperrs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t LINE_FIELD_GROW = 1287;
constexpr int32_t QUOTE = '"';
constexpr int32_t BLANK = ' ';
constexpr int32_t CR = '\r';
constexpr int32_t LF = '\n';
// The DOS end-of-file mark.
constexpr uint8_t DOS_EOF = 26;

// The field being collected in the context's field buffer. The buffer is
// zero beyond what earlier fields wrote; the collector clears exactly that
// on entry and records what this field wrote on every way out.
class FieldText {
  public:
    explicit FieldText(FaeContext& ctx) : ctx_(ctx), buf_(ctx.fieldBuf) {
        if (ctx_.lFieldDirty && buf_.lpData)
            std::memset(buf_.lpData, 0, std::min(ctx_.lFieldDirty, buf_.lCapacity));
        ctx_.lFieldDirty = 0;
    }
    ~FieldText() { ctx_.lFieldDirty = buf_.lpData ? len_ : 0; }
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;

    uint32_t length() const { return len_; }
    bool isDosEofMark() const { return len_ == 1 && uint8_t(buf_.lpData[0]) == DOS_EOF; }

    // One character: its one or two bytes.
    void putChar(int32_t c) {
        if (len_ + GB_RESERVE > buf_.lCapacity)
            grow();
        if (c > 0xFF)
            buf_.lpData[len_++] = static_cast<char>(c >> 8);
        buf_.lpData[len_++] = static_cast<char>(c);
    }

    // A run of single-byte characters. Room is made as it would be one
    // character at a time: each byte's position plus the reserve must fit.
    void putRun(const uint8_t* src, uint32_t n) {
        while (n) {
            if (len_ + GB_RESERVE > buf_.lCapacity)
                grow();
            const uint32_t k = std::min(n, buf_.lCapacity - GB_RESERVE - len_ + 1);
            std::memcpy(buf_.lpData + len_, src, k);
            len_ += k;
            src += k;
            n -= k;
        }
    }

  private:
    void grow() {
        const bool hadBlock = buf_.hBlock != nullptr;
        if (gbreserve(&buf_, len_)) {
            checkMemHandle(buf_.hBlock, &jumpGuard, kEngineModule, LINE_FIELD_GROW);
            if (!hadBlock) // a block made anew is not cleared
                std::memset(buf_.lpData, 0, buf_.lCapacity);
        }
    }

    FaeContext& ctx_;
    GrowBuffer& buf_;
    uint32_t len_ = 0;
};

// Takes the ordinary bytes at the cursor that need no decision (no class
// bit of stopMask) and are safe from refills, and appends them.
inline void takeRun(TextStream& s, FieldText& text, uint8_t stopMask) {
    uint8_t* const start = s.lpCursor;
    const uint8_t* const end = s.lpFastEnd;
    const uint8_t* const cls = s.abClass;
    uint8_t* p = start;
    while (p < end && !(cls[*p] & stopMask))
        ++p;
    if (p != start) {
        s.lpCursor = p;
        text.putRun(start, static_cast<uint32_t>(p - start));
    }
}

int16_t endRecord(TextStream& s) {
    s.wLastStatus = END_OF_RECORD;
    return END_OF_RECORD;
}

int16_t endField(TextStream& s, int32_t term, const FieldText& text, uint32_t* lpLen) {
    s.lLastTerm = term;
    *lpLen = text.length();
    s.wLastStatus = 0;
    return 0;
}

// The file ended inside a field. A last line without line end is
// delivered like any other; only a last line that holds nothing but the
// DOS end-of-file mark makes no record.
int16_t endOfFileInField(TextStream& s, bool atLineStart, const FieldText& text, uint32_t* lpLen) {
    if (text.length() != 0 && !(atLineStart && text.isDosEofMark()))
        return endField(s, 0, text, lpLen);
    if (s.wLastStatus == END_OF_RECORD) {
        s.wLastStatus = END_OF_FILE;
        return END_OF_FILE;
    }
    s.lLastTerm = CR;
    return endRecord(s);
}

} // namespace

int16_t getField(uint32_t* lpLen) {
    FaeContext& ctx = *curContext;
    TextStream& s = ctx.stream;
    FieldText text(ctx);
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
    const bool atLineStart = s.wLastStatus == END_OF_RECORD || s.lLastTerm == 0;

    const bool commaMode = ctx.wDelimMode == 1;
    const int32_t delim = commaMode ? ',' : (ctx.wDelimMode == 0 ? '\t' : -1);
    const uint8_t delimClass = commaMode ? CC_COMMA : (ctx.wDelimMode == 0 ? CC_TAB : 0);
    const uint8_t plainStop = CC_LEAD | CC_LINE | delimClass;
    constexpr uint8_t quotedStop = CC_LEAD | CC_QUOTE;

    // The first character: a quote opens a quoted part; in comma mode
    // blanks before the field are dropped.
    int32_t c;
    do {
        c = tsGetChar(s);
        if (s.lEofCount != 0)
            return endOfFileInField(s, atLineStart, text, lpLen);
    } while (commaMode && c == BLANK);
    bool quoted = c == QUOTE;

    for (;;) {
        if (!quoted) {
            if (c == delim)
                return endField(s, delim, text, lpLen);
            if (c == CR || c == LF) {
                // CR LF and LF CR are one line end.
                const int32_t pair = c == CR ? LF : CR;
                if (tsPeekChar(s) == pair)
                    tsGetChar(s);
                return endField(s, CR, text, lpLen);
            }
            text.putChar(c);
            takeRun(s, text, plainStop);
        } else {
            takeRun(s, text, quotedStop);
        }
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
