// msgbox.cpp - message boxes, with the tests' hook.
#include "platform/msgbox.h"

#include "platform/testhooks.h"

namespace {
// Sends each message box to the installed hook or, while this pointer is null, to MessageBoxA; the
// hook is not given hWnd.
PlatformMessageBoxHook g_hook = nullptr;
}

extern "C" void platformTestSetMessageBoxHook(PlatformMessageBoxHook hook) {
    g_hook = hook;
}

int platformMessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (g_hook)
        return g_hook(lpText, lpCaption, uType);
    return MessageBoxA(hWnd, lpText, lpCaption, uType);
}
