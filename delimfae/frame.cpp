// frame.cpp - the module-wide values of the export frame.
#include "delimfae/frame.h"

KtJumpBuf jumpGuard;
FaeContext* curContext = nullptr;
