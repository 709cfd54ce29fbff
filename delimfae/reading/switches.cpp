// switches.cpp - the reading switches, off, with the processor's AVX2 noted
// beside them when the module is loaded.
#include "delimfae/reading/switches.h"

#include "delimfae/reading/cpu.h"

namespace reading {

ReadingSwitches g_switches = {false, false, false};

namespace {

// Here, where the switches are: every reading refers to them, so that this
// runs wherever they are linked.
[[maybe_unused]] const bool g_bAvx2Noted = (g_switches.bAvx2Available = detectAvx2(), true);

} // namespace

} // namespace reading
