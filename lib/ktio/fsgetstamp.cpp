// fsgetstamp.cpp - what tells the record's open file from any other and
// from itself before a change: its volume, its number there, its size and
// its last write time.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSGETSTAMP_PATH "LIB\\KTIO\\fsgetstamp"

int16_t fsgetstamp(MemHandle hFile, FsStamp* lpStamp) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSGETSTAMP_PATH, 12);
    KT_ASSERT(lpStamp != nullptr, "lpStamp != NULL", FSGETSTAMP_PATH, 13);
    *lpStamp = FsStamp{};
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    BY_HANDLE_FILE_INFORMATION info;
    const bool bGot = GetFileInformationByHandle(f->hWinFile, &info) != 0;
    if (bGot) {
        lpStamp->lVolume = info.dwVolumeSerialNumber;
        lpStamp->lIndexHigh = info.nFileIndexHigh;
        lpStamp->lIndexLow = info.nFileIndexLow;
        lpStamp->lSizeHigh = info.nFileSizeHigh;
        lpStamp->lSizeLow = info.nFileSizeLow;
        lpStamp->lWriteHigh = info.ftLastWriteTime.dwHighDateTime;
        lpStamp->lWriteLow = info.ftLastWriteTime.dwLowDateTime;
    }
    return fsstore(f, fsresult(bGot));
}
