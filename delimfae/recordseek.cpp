// recordseek.cpp - setting the stream on a row with data by its number,
// from the nearest point the record index or the stream knows.
#include "delimfae/recordseek.h"

#include "delimfae/headerskip.h"
#include "delimfae/reading/rowloop.h"
#include "delimfae/recordindex.h"

#include <algorithm>

namespace reading {

namespace {

// Rows passed over up to a row with data by number, counted without being
// delivered; the index takes each row it did not know yet.
struct DataRowSkip {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;

    FaeContext& ctx;
    RecordIndex& x;
    uint32_t lRows;   // rows with data before the row being read
    uint32_t lTarget; // the row with data after which the reading stops
    bool bFirst;      // the row being read is the file's first

    [[gnu::always_inline]] bool rowEnd(uint32_t, uint32_t lNextPos) {
        if (bFirst) [[unlikely]] {
            bFirst = false;
            x.cFirstRow = 1;
        }
        ++lRows;
        ixPassed(x, lRows, lNextPos);
        return lRows < lTarget;
    }
    [[gnu::always_inline]] bool rowPassedOver(uint32_t, uint32_t) {
        if (bFirst) [[unlikely]] {
            bFirst = false;
            x.cFirstRow = 0;
        }
        return true;
    }
    void blanksDropped() {}
};

bool streamReadable(const TextStream& s) {
    return s.hFsFile != nullptr && s.lOpenState == TS_OPEN_READ;
}

// Reads on from after row lFrom to after row lTo.
bool skipRows(FaeContext& ctx, uint32_t lFrom, uint32_t lTo) {
    RecordIndex& x = ctx.index;
    const bool bTop = lFrom == 0 && tsAtTop(ctx.stream);
    x.bCursorKnown = 0;
    int16_t status = END_OF_RECORD;
    uint32_t lRows = lFrom;
    if (lFrom < lTo) {
        DataRowSkip skip{ctx, x, lFrom, lTo, bTop};
        Reader r = readerOf(ctx);
        status = readRows(r, skip);
        lRows = skip.lRows;
    }
    x.lCursorRows = lRows;
    x.bCursorKnown = 1;
    if (status == END_OF_RECORD)
        return true;
    // The reading went from a row the index knew to the end of the file.
    if (lRows == x.lRows)
        x.bComplete = 1;
    return false;
}

} // namespace

void standAtEnd(FaeContext& ctx) {
    TextStream& s = ctx.stream;
    RecordIndex& x = ctx.index;
    x.bCursorKnown = 0;
    tsSeekRowStart(s, s.lFileSize);
    if (x.bComplete) {
        x.lCursorRows = x.lRows;
        x.bCursorKnown = 1;
    }
}

bool standAfterRow(FaeContext& ctx, uint32_t lRows) {
    TextStream& s = ctx.stream;
    RecordIndex& x = ctx.index;
    if (!streamReadable(s)) {
        // Nothing to read: the stream reads as an empty file.
        tsRewind(s);
        ixAtTop(x);
        return lRows == 0;
    }
    if (x.bComplete && lRows > x.lRows) {
        standAtEnd(ctx);
        return false;
    }
    // The nearest start at or before the row: an entry, or where the
    // stream stands, or the top.
    const uint32_t lEntries = std::min(lRows / x.lStep, x.lCount);
    const uint32_t lEntryRows = lEntries * x.lStep;
    if (x.bCursorKnown && x.lCursorRows <= lRows && x.lCursorRows >= lEntryRows)
        return skipRows(ctx, x.lCursorRows, lRows);
    if (lEntries == 0) {
        tsRewind(s);
        ixAtTop(x);
        return skipRows(ctx, 0, lRows);
    }
    const uint32_t lPos = ixEntry(x, lEntries - 1);
    // An entry past the end: the file is no longer the one it was made of.
    if (lPos > s.lFileSize) {
        standAtEnd(ctx);
        return false;
    }
    x.bCursorKnown = 0;
    tsSeekRowStart(s, lPos);
    return skipRows(ctx, lEntryRows, lRows);
}

uint32_t rowsWithData(FaeContext& ctx) {
    RecordIndex& x = ctx.index;
    if (!x.bComplete)
        standAfterRow(ctx, UINT32_MAX);
    // A file that changed under the engine may end before the rows the
    // index knows: what the reading found holds then.
    return x.bComplete ? x.lRows : x.lCursorRows;
}

bool firstRowHasData(FaeContext& ctx) {
    RecordIndex& x = ctx.index;
    if (x.cFirstRow < 0) {
        tsRewind(ctx.stream);
        ixAtTop(x);
        skipHeaderRow(ctx);
    }
    return x.cFirstRow > 0;
}

} // namespace reading
