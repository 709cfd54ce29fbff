// module_entry.h - module identity on POSIX.
//
// A module's instance handle is the base address at which the dynamic
// linker loaded it (as on Windows, where an HMODULE is the image base).
#pragma once

#include "win32_api.h"

struct PlatformString;

extern "C" {
// The handle of the module that holds the given address.
HINSTANCE platformModuleOf(const void* lpAddressInModule);
// Make a module's string table known to LoadStringA. The table must live as
// long as the module.
void platformRegisterStringTable(HINSTANCE hModule, const PlatformString* lpEntries,
                                 unsigned uCount);
}
