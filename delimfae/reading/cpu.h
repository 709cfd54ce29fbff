// cpu.h - which block scanner the processor and the system allow.
#pragma once

#include "delimfae/reading/switches.h"

namespace reading {

// The processor has AVX2 (with POPCNT, BMI1 and PCLMULQDQ) and the system
// saves the AVX registers; worked out once, when the module is loaded.
extern const bool g_bAvx2Available;
// The same, worked out when asked.
bool detectAvx2();

// True when the row loop measures whole rows with AVX2 (rowloop.h): where
// it is available and the scanner is not held to SSE2.
inline bool scannerUsesAvx2() {
    return g_switches.bAvx2Available && !g_switches.bSse2Only;
}

} // namespace reading
