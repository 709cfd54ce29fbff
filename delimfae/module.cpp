// module.cpp - the module's attach handler and its instance handle.
#include "delimfae/module.h"

#include "platform/dllentry.h"

HINSTANCE hModuleInstance = nullptr;

// Keeps the module handle on process attach; nothing else to do.
static BOOL WINAPI attachHandler(HINSTANCE hInst, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH)
        hModuleInstance = hInst;
    return TRUE;
}

PLATFORM_DLL_ENTRY(attachHandler)
