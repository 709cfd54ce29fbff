// ktassert.h - the support library's assertion dialogs.
//
// A failed precondition shows a modal Abort/Retry/Ignore box naming the
// expression, the source path and the line. Abort ends the process, Retry
// breaks into the debugger and then goes on, Ignore goes on.
#pragma once

#include <cstdint>

// The dialog for a false expression; lpszMessage may be null.
void assertFailed(const char* lpszExpr, const char* lpszMessage, const char* lpszPath,
                  int16_t wLine);

// The dialog for an unexpected value.
void assertErrorCode(const char* lpszName, int32_t lValue, const char* lpszPath, int16_t wLine);

extern "C" {
// A host may take the dialogs in a way of its own (a command line, where a
// box would only be printed): while a handler is set, the text and title
// of each dialog go to it in place of the message box, and its answer
// (IDABORT, IDRETRY or IDIGNORE) is taken as the box's. Null shows the
// boxes again. The module looks the handler up by this name; it is no
// export of the Windows module, whose boxes are the system's own.
typedef int (*KtAssertHandler)(const char* lpszText, const char* lpszTitle);
void ktSetAssertHandler(KtAssertHandler handler);
}

// Shows the dialog when the condition is false; the caller goes on either way
// and must itself keep clear of what the condition guarded.
#define KT_ASSERT(cond, exprText, path, line)                                                      \
    do {                                                                                           \
        if (!(cond))                                                                               \
            assertFailed((exprText), nullptr, (path), (line));                                     \
    } while (0)
