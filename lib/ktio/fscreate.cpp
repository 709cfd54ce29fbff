// fscreate.cpp - creates the record's file, empty and closed.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSCREATE_PATH "LIB\\KTIO\\fscreate"

int16_t fscreate(MemHandle hFile, int32_t, int32_t) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSCREATE_PATH, 36);
    return fsnamedop(hFile, [](FsFile& f) {
        // CREATE_NEW leaves an existing file alone (ERROR_FILE_EXISTS).
        const HANDLE h = CreateFileA(f.szFileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool bCreated = h != INVALID_HANDLE_VALUE;
        if (bCreated) {
            CloseHandle(h);
            f.hWinFile = nullptr;
        }
        return fsresult(bCreated);
    });
}
