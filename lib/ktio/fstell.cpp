// fstell.cpp - the current position of the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSTELL_PATH "LIB\\KTIO\\fstell"

int32_t fstell(MemHandle hFile) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSTELL_PATH, 29);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    const DWORD pos = SetFilePointer(f->hWinFile, 0, nullptr, FILE_CURRENT);
    const bool bKnown = pos != INVALID_SET_FILE_POINTER;
    const int16_t wResult = fsstore(f, fsresult(bKnown));
    return bKnown ? static_cast<int32_t>(pos) : wResult;
}
