// switches.cpp - the reading switches, off.
#include "delimfae/reading/switches.h"

namespace reading {

bool g_bGeneralRulesOnly = false;
bool g_bSse2Only = false;

} // namespace reading
