// environment.cpp - reading the process's environment, and the tests'
// setting of it.
#include "platform/posix/win32_api.h"
#include "platform/testhooks.h"

#include <cstdlib>
#include <cstring>

extern "C" {

// Answers Win32 environment lookups from the C environment, the same one the test setter below
// changes, so later lookups see what a test set.
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    const char* lpszValue = lpName ? std::getenv(lpName) : nullptr;
    if (!lpszValue) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const size_t len = std::strlen(lpszValue);
    // The size returned here counts the terminating null: "abc" with nSize 3 gives 4 and copies
    // nothing, with 4 it gives 3.
    if (!lpBuffer || len >= nSize)
        return static_cast<DWORD>(len + 1);
    std::memcpy(lpBuffer, lpszValue, len + 1);
    return static_cast<DWORD>(len);
}

bool platformTestSetEnvironment(const char* lpszName, const char* lpszValue) {
    if (!lpszName || !*lpszName)
        return false;
    return (lpszValue ? setenv(lpszName, lpszValue, 1) : unsetenv(lpszName)) == 0;
}
}
