// readswitches.h - the sizes of the record index (recordindex.h) and of the
// reading threads (threads/readthreads.h), which the test builds of the module make
// small, and the reading switches those builds set from the start
// (readswitches.cpp).
#pragma once

#include <cstdint>

namespace reading {

// The record index's sizes: rows with data between two entries at the
// start, entries in a block, and blocks at most.
extern uint32_t g_lIndexFirstStep;
extern uint32_t g_lIndexBlockEntries;
extern uint32_t g_lIndexMostBlocks;

// The reading threads' sizes. The threaded test build forces threads on
// every file and makes the sizes tiny, so that every case of the tests
// crosses the edges of chunks and ring slots.
struct ThreadSizes {
    uint32_t lForcedWorkers; // 0: as the machine allows; else this many, on any file
    uint32_t lMinFileBytes;  // the smallest file read with threads
    uint32_t lChunkBytes;    // the field map's chunks
    uint32_t lChunkTail;     // bytes read past a chunk's end with it
    uint32_t lSlotWords;     // the words of events a ring slot of the record pass holds
    uint32_t lSlots;         // the record pass's ring slots
};
extern ThreadSizes g_threadSizes;

} // namespace reading

// The reading switches (delimfae/reading/switches.h), for the fuzz targets.
extern "C" {
// Every field by the general rules, the quick path left unused.
void forceGeneralReadingRules(bool bForce);
// The block scanner held to SSE2 even where the processor offers AVX2.
void forceSse2Scanner(bool bForce);
// Threads forced on every file with tiny chunks and slots (lWorkers of 2
// or more), or the module's own sizes again (0).
void forceReadingThreads(uint32_t lWorkers);
}
