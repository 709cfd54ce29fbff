// fswrite.cpp - one write at the current position of the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSWRITE_PATH "LIB\\KTIO\\fswrite"

namespace {

// One WriteFile. Nothing is written from a null buffer or for a negative
// count: both fail as an invalid parameter.
bool writeOnce(const FsFile* f, const void* lpBuf, int64_t llLen, DWORD* lpdwWritten) {
    *lpdwWritten = 0;
    if (!lpBuf || llLen < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!WriteFile(f->hWinFile, lpBuf, static_cast<DWORD>(llLen), lpdwWritten, nullptr))
        return false;
    SetLastError(ERROR_SUCCESS);
    return true;
}

} // namespace

int16_t fswrite(MemHandle hFile, const void* lpBuf, uint16_t uwLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSWRITE_PATH, 29);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSWRITE_PATH, 30);
    // "uwLen >= 0" (line 31) holds for every unsigned count.
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    DWORD dwWritten;
    if (writeOnce(f, lpBuf, uwLen, &dwWritten)) {
        // A good transfer stores 0 as well, so that the check after it judges
        // this transfer and not a failure before it.
        fsstore(f, 0);
        return static_cast<int16_t>(dwWritten);
    }
    return fsstore(f, fsgeterr());
}

int32_t fswrite32(MemHandle hFile, const void* lpBuf, int32_t lLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSWRITE_PATH, 59);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSWRITE_PATH, 60);
    KT_ASSERT(lLen >= 0, "lLen >= 0", FSWRITE_PATH, 61);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return 0;
    DWORD dwWritten;
    if (writeOnce(f, lpBuf, lLen, &dwWritten)) {
        // A good transfer stores 0 as well, so that the check after it judges
        // this transfer and not a failure before it.
        fsstore(f, 0);
        return static_cast<int32_t>(dwWritten);
    }
    return fsstore(f, fsgeterr());
}
