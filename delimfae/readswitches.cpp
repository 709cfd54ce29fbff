// readswitches.cpp - the reading switches and their first values. The
// module is built from this file with both off; the test builds of the
// module, which read with the general rules only or scan with SSE2 only,
// are built from it with SEPATEXT_GENERAL_RULES_ONLY or SEPATEXT_SSE2_ONLY.
#include "delimfae/readswitches.h"
#include "delimfae/readrules.h"

#ifndef SEPATEXT_GENERAL_RULES_ONLY
#define SEPATEXT_GENERAL_RULES_ONLY 0
#endif
#ifndef SEPATEXT_SSE2_ONLY
#define SEPATEXT_SSE2_ONLY 0
#endif

namespace reading {

bool g_bGeneralRulesOnly = SEPATEXT_GENERAL_RULES_ONLY != 0;
bool g_bSse2Only = SEPATEXT_SSE2_ONLY != 0;

} // namespace reading

extern "C" void forceGeneralReadingRules(bool bForce) {
    reading::g_bGeneralRulesOnly = bForce;
}

extern "C" void forceSse2Scanner(bool bForce) {
    reading::g_bSse2Only = bForce;
}
