// syserror.cpp - the reason of the last failed call: GetLastError.
#include "platform/syserror.h"

#include "platform/win32.h"

std::string platformLastErrorText() {
    const DWORD dwErr = GetLastError();
    if (dwErr == 0)
        return {};
    char sz[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             dwErr, 0, sz, sizeof sz, nullptr);
    // The system's text ends with a line end and often a full stop.
    while (n > 0 &&
           (sz[n - 1] == '\r' || sz[n - 1] == '\n' || sz[n - 1] == ' ' || sz[n - 1] == '.'))
        --n;
    if (n == 0)
        return "system error " + std::to_string(dwErr);
    return std::string(sz, n);
}
