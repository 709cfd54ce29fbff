// linewriter.h - putting the columns of one written line: record lines and
// the header row share the separators, padding and quoting.
#pragma once

#include "delimfae/context.h"
#include "delimfae/quotecopy.h"
#include "delimfae/textstream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
    // What tsPutQuoted puts for the bytes before the zero, copied straight
    // into the buffer as far as it has room for them doubled; near its end
    // one byte goes through tsPutChar, so that a full buffer is written out
    // only when another byte must go in.
    void putDoublingQuotes(const uint8_t* p) {
        TextStream& s = stream_;
        uint32_t n = static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(p)));
        for (;;) {
            const uint32_t uFill = s.uwFill;
            const uint32_t uTake = std::min(n, (s.uwCapacity - uFill) / 2);
            const uint8_t* const lpEnd = quotecopy::copyDoublingQuotes(s.buffer + uFill, p, uTake);
            s.uwFill = static_cast<uint16_t>(lpEnd - s.buffer);
            p += uTake;
            n -= uTake;
            if (n == 0)
                return;
            const uint8_t b = *p++;
            --n;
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
