// module.h - module-wide values of the engine.
#pragma once

#include "platform/win32.h"

// The engine module's own handle, kept at process attach; its string
// resources are loaded through it.
extern HINSTANCE hModuleInstance;
