// fsopen.cpp - opens the record's existing file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

// Maps a mode number to access and sharing flags, opens the record's named file with them inside
// fsnamedop, and keeps the new handle in the record.
#define FSOPEN_PATH "LIB\\KTIO\\fsopen"

namespace {

struct OpenMode {
    DWORD dwAccess;
    DWORD dwShare;
};

// A share value of 0 makes other opens of the file fail while this handle is open. An unlisted
// mode gets read and write access, unshared.
OpenMode openModeOf(int16_t wMode) {
    switch (wMode) {
    case FS_MODE_READ:
        return {GENERIC_READ, 0};
    case FS_MODE_WRITE:
        return {GENERIC_WRITE, 0};
    case FS_MODE_SHARED_RW:
        return {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
    case FS_MODE_SHARED_READ:
        return {GENERIC_READ, FILE_SHARE_READ};
    default:
        return {GENERIC_READ | GENERIC_WRITE, 0};
    }
}

} // namespace

int16_t fsopen(MemHandle hFile, int16_t wMode) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSOPEN_PATH, 39);
    return fsnamedop(hFile, [wMode](FsFile& f) {
        const OpenMode mode = openModeOf(wMode);
        const HANDLE h = CreateFileA(f.szFileName, mode.dwAccess, mode.dwShare, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool bOpened = h != INVALID_HANDLE_VALUE;
        // A failed open leaves hWinFile as it was, so INVALID_HANDLE_VALUE is not stored here.
        if (bOpened)
            f.hWinFile = h;
        return fsresult(bOpened);
    });
}
