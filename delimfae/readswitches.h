// readswitches.h - the sizes of the record index (recordindex.h), which
// the test builds of the module make small, and the reading switches those
// builds set from the start (readswitches.cpp).
#pragma once

#include <cstdint>

namespace reading {

// The record index's sizes: rows with data between two entries at the
// start, entries in a block, and blocks at most.
extern uint32_t g_lIndexFirstStep;
extern uint32_t g_lIndexBlockEntries;
extern uint32_t g_lIndexMostBlocks;

} // namespace reading

// The reading switches (delimfae/reading/switches.h), for the fuzz targets.
extern "C" {
// Every field by the general rules, the quick path left unused.
void forceGeneralReadingRules(bool bForce);
// The block scanner held to SSE2 even where the processor offers AVX2.
void forceSse2Scanner(bool bForce);
}
