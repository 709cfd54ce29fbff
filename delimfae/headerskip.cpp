// headerskip.cpp - passing over the row of names at the top of the file.
#include "delimfae/headerskip.h"

#include "delimfae/reading/rowloop.h"
#include "delimfae/recordindex.h"

namespace reading {

namespace {

// The first row, cut and dropped; whether it held data, and where it
// ended.
struct PassOver {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;
    bool bSeen = false;
    bool bText = false;
    uint32_t lNextPos = 0;
    bool rowEnd(uint32_t, uint32_t lRowEnd) {
        bText = true;
        return seen(lRowEnd);
    }
    bool rowPassedOver(uint32_t, uint32_t lRowEnd) { return seen(lRowEnd); }
    void blanksDropped() {}
    bool seen(uint32_t lRowEnd) {
        bSeen = true;
        lNextPos = lRowEnd;
        return false;
    }
};

} // namespace

void skipHeaderRow(FaeContext& ctx) {
    TextStream& s = ctx.stream;
    RecordIndex& x = ctx.index;
    const bool bTop = x.bCursorKnown && x.lCursorRows == 0 && tsAtTop(s);
    x.bCursorKnown = 0;
    PassOver row;
    Reader r = readerOf(ctx);
    readRows(r, row);
    // From the top, the row passed over is the file's first: the index
    // learns whether it holds data, and the stream stands after it.
    if (bTop) {
        const bool bText = row.bSeen && row.bText;
        x.cFirstRow = bText ? 1 : 0;
        if (bText)
            ixPassed(x, 1, row.lNextPos);
        x.lCursorRows = bText ? 1 : 0;
        x.bCursorKnown = 1;
    }
}

} // namespace reading
