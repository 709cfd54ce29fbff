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

    // A text in the next column, enclosed in quotes when asked; every
    // double quote inside is doubled.
    void putColumn(const char* lpText, uint32_t uLen, bool bQuote) {
        if (wColumn_ != 0)
            tsPutChar(stream_, bSeparator_);
        if (bQuote)
            tsPutChar(stream_, '"');
        tsPutQuoted(stream_, reinterpret_cast<const uint8_t*>(lpText), uLen);
        if (bQuote)
            tsPutChar(stream_, '"');
        ++wColumn_;
    }

    void endLine() {
        tsPutChar(stream_, '\r');
        tsPutChar(stream_, '\n');
    }

  private:
    TextStream& stream_;
    bool bComma_;
    uint8_t bSeparator_;
    int16_t wColumn_ = 0;
};
