// ktassert.cpp - the assertion dialogs.
#include "lib/ktutil/ktassert.h"

#include "platform/msgbox.h"
#include "platform/win32.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT ASSERT_BOX_FLAGS = MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SETFOREGROUND;
constexpr size_t MAX_MESSAGE = 255;
// wsprintfA writes at most 1024 bytes, its zero included.
constexpr size_t MAX_FORMATTED = 1024;

// Room for a cut message, its two carriage returns and one formatted line.
struct AssertText {
    char sz[MAX_MESSAGE + 2 + MAX_FORMATTED];
};

// Copies the first 255 characters of the message and two carriage returns;
// returns where the formatted line goes.
char* putMessage(AssertText& text, const char* lpszMessage) {
    char* p = text.sz;
    if (lpszMessage) {
        const size_t n = strnlen(lpszMessage, MAX_MESSAGE);
        std::memcpy(p, lpszMessage, n);
        p += n;
        *p++ = '\r';
        *p++ = '\r';
    }
    *p = 0;
    return p;
}

KtAssertHandler g_handler = nullptr;

// Shows the box and acts on the answer. The thread's last-error value is
// kept across the box: the failed call's error is what callers read next.
void showAssertBox(const char* lpszText, const char* lpszTitle) {
    const DWORD dwLastError = GetLastError();
    const int answer = g_handler
                           ? g_handler(lpszText, lpszTitle)
                           : platformMessageBox(nullptr, lpszText, lpszTitle, ASSERT_BOX_FLAGS);
    if (answer == IDABORT)
        std::abort();
    if (answer == IDRETRY)
        DebugBreak();
    SetLastError(dwLastError);
}

} // namespace

extern "C" void ktSetAssertHandler(KtAssertHandler handler) {
    g_handler = handler;
}

void assertFailed(const char* lpszExpr, const char* lpszMessage, const char* lpszPath,
                  int16_t wLine) {
    AssertText text;
    char* lpLine = putMessage(text, lpszMessage);
    wsprintfA(lpLine,
              "Expression  < %s >  is FALSE\r\rin File:  %s\r@ Line:  %d\r\rRetry breaks to the "
              "Debugger",
              lpszExpr ? lpszExpr : "", lpszPath ? lpszPath : "", static_cast<int>(wLine));
    showAssertBox(text.sz, "Corvane KT ASSERT:");
}

void assertErrorCode(const char* lpszName, int32_t lValue, const char* lpszPath, int16_t wLine) {
    AssertText text;
    char* lpLine = putMessage(text, nullptr);
    wsprintfA(lpLine,
              "Error Code:  %s = %ld\r\rin File:  %s\r@ Line:  %d\r\rRetry breaks to the Debugger",
              lpszName ? lpszName : "", static_cast<long>(lValue), lpszPath ? lpszPath : "",
              static_cast<int>(wLine));
    showAssertBox(text.sz, "Corvane KT ASSERT ERROR CODE:");
}
