// headerskip.cpp - passing over the row of names at the top of the file.
#include "delimfae/rowloop.h"

namespace reading {

namespace {

// The first row, cut and dropped.
struct PassOver {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;
    bool row(uint32_t, bool, uint32_t) { return false; }
};

} // namespace

void skipHeaderRow(FaeContext& ctx) {
    TextStream& s = ctx.stream;
    PassOver row;
    readRows(ctx, row);
    // Files read before the row of names honoured quotes passed it over as
    // a line, taking a CR or LF after a lone line end with it (CR CR, LF
    // LF); the modes that count lines count them from there, so that stays.
    if (!tsAtEnd(s) && s.lLastTerm == CR && !s.bTermPaired) {
        const int32_t next = tsPeekChar(s);
        if (next == CR || next == LF)
            tsGetChar(s);
    }
}

} // namespace reading
