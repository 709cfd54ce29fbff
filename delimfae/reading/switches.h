// switches.h - the reading switches: the general rules for every field,
// and the block scanner held to SSE2. Both are off unless a test build of
// the module or a fuzz target sets them; the results never depend on them,
// only the path that cuts the fields does.
#pragma once

namespace reading {

extern bool g_bGeneralRulesOnly;
extern bool g_bSse2Only;

inline bool generalRulesOnly() {
    return g_bGeneralRulesOnly;
}

} // namespace reading
