// dllentry.h - hooks a module's attach handler into the platform's
// module start-up.
//
// PLATFORM_DLL_ENTRY(handler) defines the module's entry point. The handler
// has the Win32 signature BOOL WINAPI handler(HINSTANCE, DWORD, LPVOID); it
// is called with DLL_PROCESS_ATTACH when the module is loaded and with
// DLL_PROCESS_DETACH when it is unloaded. On Windows the runtime's DLL
// start-up calls it; elsewhere a load-time constructor does, passing the
// module's base address as its instance handle.
#pragma once

#include "win32.h"

#ifdef _WIN32
#define PLATFORM_DLL_ENTRY(handler)                                                                \
    extern "C" BOOL WINAPI DllMain(HINSTANCE hInst, DWORD dwReason, LPVOID lpReserved) {           \
        return handler(hInst, dwReason, lpReserved);                                               \
    }
#else
#include "posix/module_entry.h"
#define PLATFORM_DLL_ENTRY(handler)                                                                \
    __attribute__((constructor)) static void platformModuleAttach_() {                             \
        handler(platformModuleOf((const void*)&platformModuleAttach_), DLL_PROCESS_ATTACH,         \
                nullptr);                                                                          \
    }                                                                                              \
    __attribute__((destructor)) static void platformModuleDetach_() {                              \
        handler(platformModuleOf((const void*)&platformModuleAttach_), DLL_PROCESS_DETACH,         \
                nullptr);                                                                          \
    }
#endif
