// modules.h - module handles on POSIX.
//
// A module is named by its load base (what platformModuleOf answers and
// what a module's own code is given), by the handle LoadLibraryA returned
// for it, or by null for the main program.
#pragma once

#include "platform/posix/win32_api.h"

// The load base of the module a handle names; null when it names none.
const void* platformModuleBase(HMODULE hModule);

// True for a handle LoadLibraryA returned and FreeLibrary has not yet
// released as often as it was returned.
bool platformIsLoadedHandle(HMODULE hModule);
