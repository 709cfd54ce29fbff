// fsclose.cpp - closes the record's open file; the record stays.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSCLOSE_PATH "LIB\\KTIO\\fsclose"

int16_t fsclose(MemHandle hFile) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSCLOSE_PATH, 29);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    const bool bClosed = CloseHandle(f->hWinFile) != FALSE;
    // A failed close leaves the handle in the record. No system call may come before fsresult
    // below, which reads the error CloseHandle left.
    if (bClosed)
        f->hWinFile = nullptr;
    return fsstore(f, fsresult(bClosed));
}
