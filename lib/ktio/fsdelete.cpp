// fsdelete.cpp - deletes the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSDELETE_PATH "LIB\\KTIO\\fsdelete"

int16_t fsdelete(MemHandle hFile) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSDELETE_PATH, 29);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    if (const int16_t wRefused = fsnameerror(f))
        return fsstore(f, wRefused);
    return fsstore(f, fsresult(DeleteFileA(f->szFileName) != FALSE));
}
