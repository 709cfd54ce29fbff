// resultcodes.cpp - Win32 error codes onto the library's result codes.
#include "lib/ktutil/resultcodes.h"

// Folds groups of related Win32 errors into one 16-bit result each, so a sharing violation and a
// lock violation can no longer be told apart afterwards. fsgeterr applies the same mapping to the
// thread's last error.
int16_t fsmaperr(DWORD dwWinError) {
    switch (dwWinError) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return dskFulErr;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_OPEN_FAILED:
        return ioErr;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return fnfErr;
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
        return fLckdErr;
    case ERROR_INVALID_PARAMETER:
        return paramErr;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
        return permErr;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return memFullErr;
    case ERROR_FILE_TOO_LARGE: // beyond the 32-bit offsets of the file layer
        return FILE_TOO_LARGE;
    default:
        // Codes up to 0x7FFF pass unchanged; from 0x8000 the sign bit is set, so 40000 (0x9C40)
        // becomes -25536.
        return static_cast<int16_t>(dwWinError & 0xFFFFu);
    }
}

int16_t fsgeterr() {
    const DWORD dwErr = GetLastError();
    const int16_t wResult = dwErr == 0 ? 0 : fsmaperr(dwErr);
    // Put back so that the caller can still read the full Win32 code afterwards.
    SetLastError(dwErr);
    return wResult;
}
