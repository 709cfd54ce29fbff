// readswitches.h - the reading switches behind forceGeneralReadingRules and
// forceSse2Scanner (readrules.h), and the sizes of the record index.
#pragma once

#include <cstdint>

namespace reading {

extern bool g_bGeneralRulesOnly;
extern bool g_bSse2Only;

// The record index's sizes (recordindex.h): rows with data between two
// entries at the start, entries in a block, and blocks at most.
extern uint32_t g_lIndexFirstStep;
extern uint32_t g_lIndexBlockEntries;
extern uint32_t g_lIndexMostBlocks;

inline bool generalRulesOnly() {
    return g_bGeneralRulesOnly;
}

} // namespace reading
