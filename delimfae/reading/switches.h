// switches.h - the reading switches: the general rules for every field,
// and the block scanner held to SSE2. Both are off unless a test build of
// the module or a fuzz target sets them; the results never depend on them,
// only the path that cuts the fields does.
#pragma once

namespace reading {

// Every reading looks at them, on every thread: on a cache line of their
// own, which no thread writes while it reads, with the processor's AVX2.
struct alignas(64) ReadingSwitches {
    bool bGeneralRulesOnly;
    bool bSse2Only;
    bool bAvx2Available; // cpu.h
};
extern ReadingSwitches g_switches;

inline bool generalRulesOnly() {
    return g_switches.bGeneralRulesOnly;
}

} // namespace reading
