// context.h - the engine's context: everything it keeps about one instance
// from initializeFAE to terminateFAE or abortFAE, in one locked movable
// block, and the operations that bind its stream to a file.
#pragma once

#include "delimfae/reading/fieldstore.h"
#include "delimfae/reading/reader.h"
#include "delimfae/reading/textstream.h"
#include "delimfae/recordindex.h"
#include "lib/ktsync/expbuff.h"
#include "lib/ktutil/ktmemw32.h"
#include "sepatext/faehost.h"

#include <cstdint>
#include <type_traits>

constexpr uint32_t FIELD_BUF_SIZE = 32000;

struct ReadThreads;

// What the whole-file scan of field map discovery found.
struct FieldStats {
    uint32_t lRecords;  // rows with at least one non-empty field, the names row included
    int16_t wMaxFields; // the largest number of fields in a row
};

// The stretch of file positions that give the percent last worked out
// for a file of lSize bytes: from lFrom, lSpan bytes (pos * 100 / lSize
// is wPercent there). Only the size decides it, so it holds from file to
// file; lSize 0 holds nothing.
struct PercentSteps {
    uint32_t lSize;
    uint32_t lFrom;
    uint32_t lSpan;
    int16_t wPercent;
};

struct FaeContext {
    MemHandle hSelf;    // the block holding this record
    int16_t wOption;    // initializeFAE's option word; 99 wraps and keeps a written file open
    int16_t wDirection; // FAE_DIRECTION_READ or FAE_DIRECTION_WRITE
    MapInfo mapInfo;    // the copy kept by getMapInfoFAE / putMapInfoFAE
    uint32_t lFormat;   // format code in use
    int16_t wDelimMode; // 1 comma mode, 0 tab mode
    FieldStats fieldStats;
    TextStream stream;
    reading::FieldStore field; // the text of one field at a time
    RecordIndex index;         // where the rows with data of the file read last end
    PercentSteps percent;      // the record pass's progress, worked out once a percent
    ReadThreads*
        lpThreads; // the open file's reading threads (threads/readthreads.h); null: one thread
};

static_assert(std::is_trivially_copyable_v<FaeContext>, "the context lives in a raw memory block");

// The reading core on the context's stream and field store, in its
// delimiter mode.
inline reading::Reader readerOf(FaeContext& ctx) {
    return {ctx.stream, ctx.field, ctx.wDelimMode == 1};
}

// Allocates, zeroes and locks a context with its 32000-byte field buffer
// (memory checks 693, 698). The caller makes it current.
FaeContext* allocContext();
// Releases the field buffer and the block; null does nothing.
void freeContext(FaeContext* ctx);
// Frees curContext and clears curContext and the instance's slot.
void dropContext(FaeInstance* lpInst);
// Comma mode for 'CSV ' and 'CSVD', tab mode for every other code.
void setDelimMode();

// Bind curContext's stream to the file, opened for reading (check 817).
int16_t openForReading(const FileSpec& fileSpec);
// Replace the file by a new empty one and bind the stream to it, opened for
// reading and writing (checks 843, 845, 848).
int16_t openForWriting(const FileSpec& fileSpec);
// Write out pending output (writing contexts), close the file and release
// its record (check 907). 0 when nothing was open.
int16_t closeStream();
// Close the file without writing pending output and release its record,
// reporting nothing: for ending an instance whose close has failed.
void abandonStream();
