// environment.cpp - a decimal setting from the environment.
#include "platform/environment.h"

#include "platform/win32.h"

namespace {
constexpr DWORD kMaxDigits = 9; // below 10^9: always within 32 bits
}

bool platformEnvironmentNumber(const char* lpszName, uint32_t* lpuValue) {
    const DWORD dwSaved = GetLastError();
    char szValue[kMaxDigits + 1];
    const DWORD n = GetEnvironmentVariableA(lpszName, szValue, sizeof szValue);
    SetLastError(dwSaved);
    if (n == 0 || n > kMaxDigits)
        return false; // missing, empty, or longer than the buffer
    uint32_t v = 0;
    for (DWORD i = 0; i < n; ++i) {
        if (szValue[i] < '0' || szValue[i] > '9')
            return false;
        v = v * 10 + static_cast<uint32_t>(szValue[i] - '0');
    }
    *lpuValue = v;
    return true;
}
