// readswitches.cpp - the reading switches and their first values, and the
// record index's and the reading threads' sizes. The module is built from
// this file with both switches off and the sizes in full; the test builds
// of the module, which read with the general rules only, scan with SSE2
// only, keep a record index of a few entries or force threads with tiny
// chunks, are built from it with SEPATEXT_GENERAL_RULES_ONLY,
// SEPATEXT_SSE2_ONLY, SEPATEXT_SMALL_INDEX or SEPATEXT_FORCE_THREADS.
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
#ifndef SEPATEXT_FORCE_THREADS
#define SEPATEXT_FORCE_THREADS 0
#endif

namespace reading {

namespace {

// The module's first values of the reading switches, set when it is
// loaded.
[[maybe_unused]] const bool g_bSwitchesSet = [] {
    g_switches.bGeneralRulesOnly = SEPATEXT_GENERAL_RULES_ONLY != 0;
    g_switches.bSse2Only = SEPATEXT_SSE2_ONLY != 0;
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

// In full: threads for files of 4 MiB or more, field map chunks of 256 KiB
// read with 4 KiB past their end (where a chunk's last row mostly ends);
// the record pass with 16 slots of 8192 words (some 5000 fields). Forced:
// three workers on every file, chunks of 61 bytes read with 7 more, 4
// slots of 8 words (a few fields each).
constexpr ThreadSizes kFullThreadSizes = {0, 4u << 20, 256u << 10, 4u << 10, 8192, 16};
constexpr ThreadSizes kTinyThreadSizes = {3, 0, 61, 7, 8, 4};
constexpr ThreadSizes kFirstThreadSizes =
    SEPATEXT_FORCE_THREADS ? kTinyThreadSizes : kFullThreadSizes;
ThreadSizes g_threadSizes = kFirstThreadSizes;

} // namespace reading

extern "C" void forceReadingThreads(uint32_t lWorkers) {
    if (lWorkers >= 2) {
        reading::g_threadSizes = reading::kTinyThreadSizes;
        reading::g_threadSizes.lForcedWorkers = lWorkers;
    } else {
        reading::g_threadSizes = reading::kFirstThreadSizes;
    }
}

extern "C" void forceGeneralReadingRules(bool bForce) {
    reading::g_switches.bGeneralRulesOnly = bForce;
}

extern "C" void forceSse2Scanner(bool bForce) {
    reading::g_switches.bSse2Only = bForce;
}
