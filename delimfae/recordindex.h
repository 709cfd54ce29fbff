// recordindex.h - the record index: where every K-th row with data of the
// open file ends, so that a record by number is found by a seek and a
// reading of fewer than K rows rather than a pass from the top.
//
// Rows with data are counted from the top of the file, the row of names
// included (record numbers follow from them: recordseek.h). Entry j holds
// the offset of the first byte after row with data (j + 1) * K, where the
// tokenizer stands at a row's start. The field map's whole-file scan fills
// the index; any reading that passes the last row it knows extends it. The
// entries live in blocks of a fixed size taken as they are needed; when the
// last block allowed is full, K doubles and every other entry goes, so that
// the index never holds more than its bound (1 MiB) for any file.
//
// The index is kept across a close and an open of the same file, unchanged
// (the same volume, file number, size and last write time, read under the
// same rules); any other open starts it afresh.
#pragma once

#include "delimfae/readswitches.h"
#include "lib/ktio/fsfile.h"
#include "lib/ktutil/ktmemw32.h"

#include <cstdint>

struct TextStream;

// Blocks of entries an index can hold at most (the bound over the size of
// a block: 1 MiB over 16 KiB).
inline constexpr uint32_t INDEX_MAX_BLOCKS = 64;

struct RecordIndex {
    MemHandle ahBlock[INDEX_MAX_BLOCKS]; // the blocks of entries, each locked for its life
    uint32_t* alpBlock[INDEX_MAX_BLOCKS];
    uint32_t lBlocks;     // blocks held
    uint32_t lCount;      // entries in use
    uint32_t lStep;       // K: rows with data from one entry to the next
    uint32_t lRows;       // rows with data from the top that a reading has passed
    uint32_t lCursorRows; // rows with data before the stream's position, when known
    int8_t cFirstRow;     // the file's first row: -1 not yet read, 0 without data, 1 with
    uint8_t bComplete;    // lRows counts every row with data of the file
    uint8_t bCursorKnown;
    uint8_t bStamped; // stamp, delimiter and lead bytes name what the index describes
    FsStamp stamp;
    int16_t wDelimMode;
    uint8_t abLead[32]; // the lead bytes of the code page, one bit each
};

// Empties the index, keeping its blocks for the entries to come.
void ixReset(RecordIndex& x);
// Frees its blocks.
void ixRelease(RecordIndex& x);

// The context's stream has just opened its file for reading: the index is
// kept when it describes this file as it is, otherwise started afresh. The
// stream stands at the top.
void ixFileOpened(RecordIndex& x, const TextStream& s, int16_t wDelimMode);
// The stream is closed: where it stood is no longer known.
inline void ixStreamClosed(RecordIndex& x) {
    x.bCursorKnown = 0;
}
// The stream stands at the top of the file (opened or rewound).
inline void ixAtTop(RecordIndex& x) {
    x.bCursorKnown = 1;
    x.lCursorRows = 0;
}

// The entry of row (j + 1) * K.
inline uint32_t ixEntry(const RecordIndex& x, uint32_t j) {
    const uint32_t n = reading::g_lIndexBlockEntries;
    return x.alpBlock[j / n][j % n];
}

// Takes row with data lRow, whose end is lNextPos, into the index; an
// entry when it is due. Memory for it is taken here (check line 1312).
void ixExtend(RecordIndex& x, uint32_t lRow, uint32_t lNextPos);
// A reading from a known point has passed row with data lRow: the index
// grows when that is the first row it did not know.
[[gnu::always_inline]] inline void ixPassed(RecordIndex& x, uint32_t lRow, uint32_t lNextPos) {
    if (lRow == x.lRows + 1 && !x.bComplete) [[unlikely]]
        ixExtend(x, lRow, lNextPos);
}
// Before a reading that may pass row lRow and must not fail after it
// (the host has its fields by then): the room its entry needs is made now.
void ixMakeRoomFor(RecordIndex& x, uint32_t lRow);
