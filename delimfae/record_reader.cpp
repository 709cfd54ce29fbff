// record_reader.cpp - getRecordFAE: positioning on a record in one of five
// modes and handing its non-empty fields to the host.
#include "delimfae/context.h"
#include "delimfae/delivery.h"
#include "delimfae/filecheck.h"
#include "delimfae/frame.h"
#include "delimfae/headerskip.h"
#include "delimfae/reading/rowloop.h"
#include "delimfae/recordindex.h"
#include "delimfae/recordseek.h"
#include "delimfae/threads/recordpipe.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t FULL_PERCENT = 100;

bool namesInFirstRow(const FaeContext& ctx) {
    return ctx.mapInfo.wNamesInFirstRow != 0;
}

// Back to the first record: the top of the file, past the row of names.
void rewind(FaeContext& ctx) {
    pipeHandBack(ctx);
    tsRewind(ctx.stream);
    ixAtTop(ctx.index);
    if (namesInFirstRow(ctx))
        reading::skipHeaderRow(ctx);
}

// pos * 100 / size, the quotient of the integer division, at most 100 (the
// file may have grown since it was measured). Worked out in double, where
// it is exact: 100 * pos (below 2^39) is exact, and a quotient below 128
// that is not a whole number lies at least 1 / size (more than 2^-32) short
// of the next one, far more than its rounding error (at most 2^-47). The
// 64-bit division would be a library call for every record.
int16_t percentOf(uint32_t pos, uint32_t size) {
    const double quotient = static_cast<double>(FULL_PERCENT) * pos / size;
    return static_cast<int16_t>(quotient >= FULL_PERCENT ? FULL_PERCENT
                                                         : static_cast<uint32_t>(quotient));
}

// The first position whose percent of size is p: p * size / 100 rounded
// up, exact in double as above (p * size is below 2^39; a quotient that is
// not a whole number lies at least 0.01 from one).
uint32_t firstAtPercent(uint32_t p, uint32_t size) {
    return static_cast<uint32_t>(std::ceil(static_cast<double>(p) * size / FULL_PERCENT));
}

// percentOf, worked out only where pos leaves the stretch of the percent
// worked out last: records in a row mostly share it.
[[gnu::always_inline]] inline int16_t percentAt(PercentSteps& c, uint32_t pos, uint32_t size) {
    if (c.lSize == size && pos - c.lFrom < c.lSpan) [[likely]]
        return c.wPercent;
    const int16_t wPercent = percentOf(pos, size);
    const auto p = static_cast<uint32_t>(wPercent);
    c.lSize = size;
    c.wPercent = wPercent;
    c.lFrom = firstAtPercent(p, size);
    // The last percent runs to the end of the positions.
    c.lSpan = (p >= FULL_PERCENT ? UINT32_MAX : firstAtPercent(p + 1, size)) - c.lFrom;
    return wPercent;
}

// The one-thread delivery's sink: a type of this file's own, so that its
// row loop goes into the record pass as it did before the pipe.
struct RecordDelivery : Delivery {};

// Reads the next record with data from the current position; 0, or
// END_OF_FILE when none is left. Where the stream's row is known, the
// record index learns the row read and, at the end, that it knows them all.
[[gnu::always_inline]] inline int16_t deliverRecord(FaeContext& ctx, RecordRequest& req) {
    TextStream& s = ctx.stream;
    RecordIndex& x = ctx.index;
    const bool bKnown = x.bCursorKnown != 0;
    // A reading past the last row the index knows may add an entry: its
    // memory is taken before the host has the record's fields.
    const bool bExtends = bKnown && !x.bComplete && x.lCursorRows == x.lRows;
    if (bExtends) [[unlikely]]
        ixMakeRoomFor(ctx.index, x.lRows + 1);
    x.bCursorKnown = 0;
    RecordDelivery delivery{{ctx, req}};
    int16_t status;
    uint32_t lPos; // where the stream stands after the record
    // Reading on may take the pipe (threads/recordpipe.h); the other modes, which
    // move the stream, read on one thread.
    if (ctx.lpThreads && req.wMode == FAE_MODE_NEXT && (pipeRunning(ctx) || pipeMayRead(ctx)))
        [[unlikely]] {
        status = pipeReadRecord(ctx, delivery, &lPos);
    } else {
        reading::Reader r = readerOf(ctx);
        status = reading::readRows(r, delivery);
        lPos = tsBytePos(s);
    }
    if (s.lFileSize != 0)
        req.wPercent = percentAt(ctx.percent, lPos, s.lFileSize);
    ++s.lRecord;
    if (bKnown) {
        if (status == END_OF_RECORD) {
            ++x.lCursorRows;
            if (bExtends) [[unlikely]]
                ixExtend(ctx.index, x.lCursorRows, lPos);
        } else if (bExtends) {
            x.bComplete = 1;
        }
        x.bCursorKnown = 1;
    }
    return status == END_OF_RECORD ? 0 : END_OF_FILE;
}

// Records are the rows with data after the row of names, when the names
// flag is set and that row holds data: record r is row with data r + this.
uint32_t rowsBeforeRecords(FaeContext& ctx) {
    return namesInFirstRow(ctx) && reading::firstRowHasData(ctx) ? 1 : 0;
}

// Record r (from 1), found through the record index; lRecord becomes r.
int16_t deliverRecordAt(FaeContext& ctx, RecordRequest& req, int32_t r) {
    const uint32_t lRow = static_cast<uint32_t>(r) + rowsBeforeRecords(ctx);
    reading::standAfterRow(ctx, lRow - 1);
    const int16_t status = deliverRecord(ctx, req);
    ctx.stream.lRecord = r;
    return status;
}

int16_t getFirstRecord(FaeContext& ctx, RecordRequest& req) {
    rewind(ctx);
    const int16_t status = deliverRecord(ctx, req);
    ctx.stream.lRecord = 1;
    return status;
}

int16_t getNextRecord(FaeContext& ctx, RecordRequest& req) {
    // The row of names is passed over only where the stream still stands at
    // the top of the file (after getMapInfoFAE's rewind). openFileFAE and
    // the rewinding modes have passed it already, also with the counter at
    // 0; skipping again there would lose the first data row.
    // While the pipe runs the stream has read its records: it is not at
    // the top.
    const TextStream& s = ctx.stream;
    if (namesInFirstRow(ctx) && s.lRecord == 0 && !pipeRunning(ctx) && tsAtTop(s))
        reading::skipHeaderRow(ctx);
    const int16_t status = deliverRecord(ctx, req);
    if (status == END_OF_FILE && ctx.wOption == FAE_OPTION_WRAP)
        return getFirstRecord(ctx, req);
    return status;
}

// The record before the last one delivered.
int16_t getPreviousRecord(FaeContext& ctx, RecordRequest& req) {
    const int32_t target = ctx.stream.lRecord - 1;
    if (target < 1) {
        rewind(ctx);
        return END_OF_FILE;
    }
    return deliverRecordAt(ctx, req, target);
}

// The last record of the file. Without the field map's count of the rows
// with data there is none, as before the index.
int16_t getLastRecord(FaeContext& ctx, RecordRequest& req) {
    if (ctx.fieldStats.lRecords == 0) {
        rewind(ctx);
        return END_OF_FILE;
    }
    const uint32_t lRows = reading::rowsWithData(ctx);
    const uint32_t lBefore = rowsBeforeRecords(ctx);
    if (lRows <= lBefore) {
        rewind(ctx);
        return END_OF_FILE;
    }
    return deliverRecordAt(ctx, req, static_cast<int32_t>(lRows - lBefore));
}

// Record wRecord; none for a number of 0 or less.
int16_t getRecordAt(FaeContext& ctx, RecordRequest& req) {
    const int32_t b = req.wRecord;
    if (b >= 1)
        return deliverRecordAt(ctx, req, b);
    reading::standAtEnd(ctx);
    const int16_t status = deliverRecord(ctx, req);
    ctx.stream.lRecord = b;
    return status;
}

} // namespace

extern "C" int16_t FAE_CALL getRecordFAE(FaeInstance* lpInst, RecordRequest* lpRequest) {
    // Without a callback there is nowhere to put a record: nothing is read.
    if (!lpRequest || !lpRequest->lpfnReceiveField)
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        if (ctx.wDirection == FAE_DIRECTION_WRITE)
            return 0;
        // Only reading on goes on with the pipe; every other mode starts
        // from the stream as one thread leaves it.
        if (lpRequest->wMode != FAE_MODE_NEXT)
            pipeHandBack(ctx);
        switch (lpRequest->wMode) {
        case FAE_MODE_FIRST:
            return getFirstRecord(ctx, *lpRequest);
        case FAE_MODE_NEXT:
            return getNextRecord(ctx, *lpRequest);
        case FAE_MODE_PREVIOUS:
            return getPreviousRecord(ctx, *lpRequest);
        case FAE_MODE_LAST:
            return getLastRecord(ctx, *lpRequest);
        case FAE_MODE_AT:
            return getRecordAt(ctx, *lpRequest);
        default:
            return 0;
        }
    });
}
