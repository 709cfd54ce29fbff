// headerskip.cpp - passing over the row of names at the top of the file.
#include "delimfae/headerskip.h"

#include "delimfae/reading/rowloop.h"
#include "delimfae/recordindex.h"

namespace reading {

void skipHeaderRow(FaeContext& ctx) {
    TextStream& s = ctx.stream;
    RecordIndex& x = ctx.index;
    const bool bTop = x.bCursorKnown && x.lCursorRows == 0 && tsAtTop(s);
    x.bCursorKnown = 0;
    OneRow row; // the first row, cut and dropped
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
