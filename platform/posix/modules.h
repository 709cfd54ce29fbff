// modules.h - module handles on POSIX.
//
// As on Windows, a module's handle is its load base: LoadLibraryA answers
// it, platformModuleOf finds it from any address inside the module, and
// every copy of this layer in the process (the engine's and a host's) takes
// it for the same module. Null stands for the main program.
#pragma once

#include "platform/posix/win32_api.h"

// The load base of the module a handle names; null when it names none.
const void* platformModuleBase(HMODULE hModule);

// The load base of the object a dynamic-linker handle stands for.
const void* platformBaseOfDlHandle(void* dl);

// A dynamic-linker handle of the module at a load base, taken without
// loading anything; null when there is none. Release it with dlclose.
void* platformDlHandleOf(const void* base);
