// msgbox.h - the message box the support library's dialogs use.
#pragma once

#include "platform/win32.h"

// MessageBoxA, unless a test has set a hook (platform/testhooks.h), which
// then answers in its place.
int platformMessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
