// switches.cpp - the reading switches, off.
#include "delimfae/reading/switches.h"

namespace reading {

ReadingSwitches g_switches = {false, false, false};

} // namespace reading
