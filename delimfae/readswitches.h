// readswitches.h - the reading switches behind forceGeneralReadingRules and
// forceSse2Scanner (readrules.h).
#pragma once

namespace reading {

extern bool g_bGeneralRulesOnly;
extern bool g_bSse2Only;

inline bool generalRulesOnly() {
    return g_bGeneralRulesOnly;
}

} // namespace reading
