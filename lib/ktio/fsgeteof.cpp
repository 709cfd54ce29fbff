// fsgeteof.cpp - the size of the record's file; the position stays.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSGETEOF_PATH "LIB\\KTIO\\fsgeteof"

// Returns 0xFFFFFFFF when the size cannot be had, whether the current
// position or the end could not be read; the stored result says why.
uint32_t fsgeteof(MemHandle hFile) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSGETEOF_PATH, 29);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return static_cast<uint32_t>(static_cast<int32_t>(fsgeterr()));
    const HANDLE h = f->hWinFile;
    DWORD end = INVALID_SET_FILE_POINTER;
    bool bMoved = false;
    const DWORD cur = SetFilePointer(h, 0, nullptr, FILE_CURRENT);
    if (cur != INVALID_SET_FILE_POINTER) {
        end = SetFilePointer(h, 0, nullptr, FILE_END);
        // Back to where the file was, unless the move to the end failed
        // and so left it there.
        if (end != INVALID_SET_FILE_POINTER)
            bMoved = SetFilePointer(h, static_cast<LONG>(cur), nullptr, FILE_BEGIN) !=
                     INVALID_SET_FILE_POINTER;
    }
    fsstore(f, fsresult(bMoved));
    return end;
}
