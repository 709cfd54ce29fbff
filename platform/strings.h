// strings.h - a module's string table, declared once for both targets.
//
// A module lists its strings once (id and text). On Windows the same list
// is compiled into the module's STRINGTABLE resource; elsewhere
// PLATFORM_STRING_TABLE registers it with the platform at load time so that
// LoadStringA(module, id, ...) finds it through the module's handle.
#pragma once

#include "win32.h"

struct PlatformString {
    UINT uId;
    const char* lpszText;
};

#ifdef _WIN32
// The resource compiler already holds the table.
#define PLATFORM_STRING_TABLE(entries, count)
#else
#include "posix/module_entry.h"
#define PLATFORM_STRING_TABLE(entries, count)                                                      \
    __attribute__((constructor(101))) static void platformRegisterStrings_() {                     \
        platformRegisterStringTable(platformModuleOf((const void*)&platformRegisterStrings_),      \
                                    (entries), (count));                                           \
    }
#endif
