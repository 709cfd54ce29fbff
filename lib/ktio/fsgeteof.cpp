// fsgeteof.cpp - the size of the record's file; the position stays.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSGETEOF_PATH "LIB\\KTIO\\fsgeteof"

// The size is measured with the position's high part, so that a file of
// 4 GiB or more, whose offsets do not fit the layer's 32 bits, is told
// apart: it gets no size (0xFFFFFFFF) and the stored result says the file
// is too large. 0xFFFFFFFF is also returned when the size cannot be had,
// whether the current position or the end could not be read; the stored
// result says why. A file of exactly 0xFFFFFFFF bytes has that size and a
// stored 0. When only the move back fails, the size is returned and the
// failure stored.
uint32_t fsgeteof(MemHandle hFile) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSGETEOF_PATH, 29);
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return static_cast<uint32_t>(static_cast<int32_t>(fsgeterr()));
    const HANDLE h = f->hWinFile;
    DWORD end = INVALID_SET_FILE_POINTER;
    bool bMeasured = false;
    LONG curHigh = 0;
    DWORD cur;
    if (fsmove(h, 0, &curHigh, FILE_CURRENT, &cur)) {
        LONG endHigh = 0;
        DWORD endLow;
        if (fsmove(h, 0, &endHigh, FILE_END, &endLow)) {
            end = endHigh == 0 ? endLow : INVALID_SET_FILE_POINTER;
            // Back to where the file was, unless the move to the end failed
            // and so left it there.
            LONG backHigh = curHigh;
            DWORD back;
            bMeasured = fsmove(h, static_cast<LONG>(cur), &backHigh, FILE_BEGIN, &back);
            if (bMeasured && endHigh != 0) {
                bMeasured = false;
                SetLastError(ERROR_FILE_TOO_LARGE);
            }
        }
    }
    fsstore(f, fsresult(bMeasured));
    return end;
}
