// rowstats.h - the statistics of the field map's whole-file scan: the
// largest number of fields in a row and the rows with text, the end of
// every K-th of those going into the record index. One thread counts with
// RowStats over the whole file; the map's chunks (threads/mapchunks.h) are counted
// into the same record, row by row in file order, by ChunkRowStats on the
// host's thread or by feeding it what a worker found.
#pragma once

#include "delimfae/context.h"
#include "delimfae/filecheck.h"
#include "delimfae/reading/bytes.h"
#include "delimfae/recordindex.h"

#include <cstdint>

// A row with more fields than a field number can count fails the call: the
// map could not name them.
struct RowStats {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;

    FaeContext& ctx;
    // Rows with text counted down to the one whose end the index takes
    // next; the rows with text are lIndexed plus those counted since.
    uint32_t lUntilEntry;
    uint32_t lStep;        // the count it started from
    uint32_t lIndexed = 0; // rows with text up to the last entry
    uint32_t lMaxFields = 0;
    uint32_t lEntryPos = 0; // where the row of the entry due ends

    [[gnu::always_inline]] bool rowEnd(uint32_t lFields, uint32_t lNextPos) {
        measure(lFields);
        // The reading stops for the entry: the index is fed outside the
        // loop, which keeps the loop's state in registers.
        if (--lUntilEntry == 0) [[unlikely]] {
            lEntryPos = lNextPos;
            return false;
        }
        return true;
    }
    [[gnu::always_inline]] bool rowPassedOver(uint32_t lFields, uint32_t) {
        measure(lFields);
        return true;
    }
    void blanksDropped() {}

    [[gnu::always_inline]] void measure(uint32_t lFields) {
        if (lFields > lMaxFields) {
            if (lFields > reading::MAX_FIELD_NUM)
                failTooManyFields(ctx.stream.hFsFile);
            lMaxFields = lFields;
        }
    }

    uint32_t rowsWithText() const { return lIndexed + (lStep - lUntilEntry); }
    bool entryDue() const { return lUntilEntry == 0; }

    // The entry due, at lEntryPos.
    void indexRow() {
        const RecordIndex& x = ctx.index;
        lIndexed += lStep;
        ixExtend(ctx.index, lIndexed, lEntryPos);
        // The step may have doubled: the next entry is due at its multiple.
        const uint64_t lNext = (uint64_t{x.lCount} + 1) * x.lStep;
        lStep =
            lNext - lIndexed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(lNext - lIndexed);
        lUntilEntry = lStep;
    }

    // A row with text that ended at lNextPos, counted as rowEnd counts it
    // (its fields already measured).
    void rowWithText(uint32_t lNextPos) {
        if (--lUntilEntry == 0) {
            lEntryPos = lNextPos;
            indexRow();
        }
    }
};

// The same counting over the rows of one chunk: the reading stops after
// the first row that ends at or after lStopAt, which it tells in
// bStopped and lStoppedAt.
struct ChunkRowStats {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;

    RowStats& rows;
    uint32_t lStopAt;
    bool bStopped = false;
    uint32_t lStoppedAt = 0;

    bool rowEnd(uint32_t lFields, uint32_t lNextPos) {
        const bool bGoOn = rows.rowEnd(lFields, lNextPos);
        return stopAt(lNextPos) && bGoOn;
    }
    bool rowPassedOver(uint32_t lFields, uint32_t lNextPos) {
        rows.rowPassedOver(lFields, lNextPos);
        return stopAt(lNextPos);
    }
    void blanksDropped() {}

    bool stopAt(uint32_t lNextPos) {
        if (lNextPos < lStopAt)
            return true;
        bStopped = true;
        lStoppedAt = lNextPos;
        return false;
    }
};
