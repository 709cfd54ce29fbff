// fsread.cpp - one read from the current position of the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSREAD_PATH "LIB\\KTIO\\fsread"

namespace {

// One ReadFile. Nothing is read into a null buffer or for a negative
// count: both fail as an invalid parameter.
bool readOnce(const FsFile* f, void* lpBuf, int64_t llLen, DWORD* lpdwRead) {
    *lpdwRead = 0;
    if (!lpBuf || llLen < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!ReadFile(f->hWinFile, lpBuf, static_cast<DWORD>(llLen), lpdwRead, nullptr))
        return false;
    SetLastError(ERROR_SUCCESS);
    return true;
}

} // namespace

int16_t fsread(MemHandle hFile, void* lpBuf, uint16_t uwLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSREAD_PATH, 29);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSREAD_PATH, 30);
    // "uwLen >= 0" (line 31) holds for every unsigned count.
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    DWORD dwRead;
    if (readOnce(f, lpBuf, uwLen, &dwRead)) {
        // A good transfer stores 0 as well, so that the check after it judges
        // this transfer and not a failure before it.
        fsstore(f, 0);
        return static_cast<int16_t>(dwRead);
    }
    return fsstore(f, fsgeterr());
}

int32_t fsread32(MemHandle hFile, void* lpBuf, int32_t lLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSREAD_PATH, 56);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSREAD_PATH, 57);
    KT_ASSERT(lLen >= 0, "lLen >= 0", FSREAD_PATH, 58);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return 0;
    DWORD dwRead;
    if (readOnce(f, lpBuf, lLen, &dwRead)) {
        // A good transfer stores 0 as well, so that the check after it judges
        // this transfer and not a failure before it.
        fsstore(f, 0);
        return static_cast<int32_t>(dwRead);
    }
    return fsstore(f, fsgeterr());
}
