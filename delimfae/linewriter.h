// linewriter.h - putting the columns of one written line: record lines and
// the header row share the separators, padding and quoting.
#pragma once

#include "delimfae/context.h"
#include "delimfae/textstream.h"

#include <cstdint>

// Lines go only into a stream whose file is open for writing: a closed
// stream would drop them when its buffer is written, and a reading stream's
// buffer holds the text being read.
inline bool streamTakesLines(const FaeContext& ctx) {
    return ctx.stream.lOpenState == TS_OPEN_WRITE;
}

// One line being written into the context's stream.
class LineWriter {
  public:
    explicit LineWriter(FaeContext& ctx)
        : stream_(ctx.stream), bComma_(ctx.wDelimMode == 1), bSeparator_(bComma_ ? ',' : '\t') {}

    bool commaMode() const { return bComma_; }
    // Columns begun on this line: the column of the last text put.
    int16_t column() const { return wColumn_; }

    // Empty columns up to the one before wFieldNum.
    void padTo(int16_t wFieldNum) {
        while (wColumn_ + 1 < wFieldNum) {
            if (wColumn_ != 0)
                tsPutChar(stream_, bSeparator_);
            ++wColumn_;
        }
    }

    // A zero-terminated text in the next column, enclosed in quotes when
    // asked; every double quote inside is doubled.
    void putColumn(const char* lpText, bool bQuote) {
        if (wColumn_ != 0)
            tsPutChar(stream_, bSeparator_);
        if (bQuote)
            tsPutChar(stream_, '"');
        putDoublingQuotes(reinterpret_cast<const uint8_t*>(lpText));
        if (bQuote)
            tsPutChar(stream_, '"');
        ++wColumn_;
    }

    void endLine() {
        tsPutChar(stream_, '\r');
        tsPutChar(stream_, '\n');
    }

  private:
    // What tsPutQuoted puts for the bytes before the zero, in one pass:
    // straight into the buffer while it has room for a byte and its double,
    // through tsPutChar near its end, so that a full buffer is written out
    // only when another byte must go in.
    void putDoublingQuotes(const uint8_t* p) {
        TextStream& s = stream_;
        for (;;) {
            uint32_t uFill = s.uwFill;
            while (uFill + 2 <= s.uwCapacity) {
                const uint8_t b = *p;
                if (b == 0) {
                    s.uwFill = static_cast<uint16_t>(uFill);
                    return;
                }
                ++p;
                if (b == '"')
                    s.buffer[uFill++] = b;
                s.buffer[uFill++] = b;
            }
            s.uwFill = static_cast<uint16_t>(uFill);
            const uint8_t b = *p;
            if (b == 0)
                return;
            ++p;
            if (b == '"')
                tsPutChar(s, b);
            tsPutChar(s, b);
        }
    }

    TextStream& stream_;
    bool bComma_;
    uint8_t bSeparator_;
    int16_t wColumn_ = 0;
};
