// fstell.cpp - the current position of the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSTELL_PATH "LIB\\KTIO\\fstell"

// The position 0xFFFFFFFF comes back as -1 like any position past 2 GiB
// comes back negative; the stored result and the last error tell it from
// a failure.
int32_t fstell(MemHandle hFile) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSTELL_PATH, 29);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    DWORD pos;
    const bool bKnown = fsmove(f->hWinFile, 0, nullptr, FILE_CURRENT, &pos);
    const int16_t wResult = fsstore(f, fsresult(bKnown));
    return bKnown ? static_cast<int32_t>(pos) : wResult;
}
