// fsseekto.cpp - moves the record's file to an offset from its start, the
// whole 32-bit range of offsets (fsseek's signed distance stops at 2 GiB).
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSSEEKTO_PATH "LIB\\KTIO\\fsseekto"

int16_t fsseekto(MemHandle hFile, uint32_t lOffset) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSSEEKTO_PATH, 10);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    // With a high part the distance is the 64-bit value high:low.
    LONG lHigh = 0;
    DWORD moved;
    const bool bMoved = fsmove(f->hWinFile, static_cast<LONG>(lOffset), &lHigh, FILE_BEGIN, &moved);
    return fsstore(f, fsresult(bMoved));
}
