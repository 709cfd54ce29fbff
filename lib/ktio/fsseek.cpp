// fsseek.cpp - moves the position of the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSSEEK_PATH "LIB\\KTIO\\fsseek"

// The origins 0, 1 and 2 are FILE_BEGIN, FILE_CURRENT and FILE_END; any
// other value is handed on, and the platform refuses it.
int16_t fsseek(MemHandle hFile, int32_t lDistance, int16_t wOrigin) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSSEEK_PATH, 33);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    DWORD moved;
    const bool bMoved = fsmove(f->hWinFile, lDistance, nullptr,
                               static_cast<DWORD>(static_cast<int32_t>(wOrigin)), &moved);
    // A move to the position 0xFFFFFFFF is no failure.
    KT_ASSERT(bMoved, "moved != 0xFFFFFFFF", FSSEEK_PATH, 38);
    return fsstore(f, fsresult(bMoved));
}
