// readswitches.cpp - the reading switches and their first values, and the
// record index's sizes. The module is built from this file with both
// switches off and the index at its full sizes; the test builds of the
// module, which read with the general rules only, scan with SSE2 only or
// keep a record index of a few entries, are built from it with
// SEPATEXT_GENERAL_RULES_ONLY, SEPATEXT_SSE2_ONLY or SEPATEXT_SMALL_INDEX.
#include "delimfae/readswitches.h"

#include "delimfae/reading/switches.h"
#include "delimfae/recordindex.h"

#ifndef SEPATEXT_GENERAL_RULES_ONLY
#define SEPATEXT_GENERAL_RULES_ONLY 0
#endif
#ifndef SEPATEXT_SSE2_ONLY
#define SEPATEXT_SSE2_ONLY 0
#endif
#ifndef SEPATEXT_SMALL_INDEX
#define SEPATEXT_SMALL_INDEX 0
#endif

namespace reading {

namespace {

// The module's first values of the reading switches, set when it is
// loaded.
[[maybe_unused]] const bool g_bSwitchesSet = [] {
    g_bGeneralRulesOnly = SEPATEXT_GENERAL_RULES_ONLY != 0;
    g_bSse2Only = SEPATEXT_SSE2_ONLY != 0;
    return true;
}();

} // namespace

// In full: an entry every 64 rows with data, 4096 entries (16 KiB) to a
// block, 64 blocks (1 MiB). The small index of the tests doubles its step
// after 16 entries, so that every file of a few dozen rows makes it double.
#if SEPATEXT_SMALL_INDEX
uint32_t g_lIndexFirstStep = 1;
uint32_t g_lIndexBlockEntries = 4;
uint32_t g_lIndexMostBlocks = 4;
#else
uint32_t g_lIndexFirstStep = 64;
uint32_t g_lIndexBlockEntries = 4096;
uint32_t g_lIndexMostBlocks = INDEX_MAX_BLOCKS;
#endif

} // namespace reading

extern "C" void forceGeneralReadingRules(bool bForce) {
    reading::g_bGeneralRulesOnly = bForce;
}

extern "C" void forceSse2Scanner(bool bForce) {
    reading::g_bSse2Only = bForce;
}
