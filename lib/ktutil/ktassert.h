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

// Shows the dialog when the condition is false; the caller goes on either way
// and must itself keep clear of what the condition guarded.
#define KT_ASSERT(cond, exprText, path, line)                                                      \
    do {                                                                                           \
        if (!(cond))                                                                               \
            assertFailed((exprText), nullptr, (path), (line));                                     \
    } while (0)
