// fsnew.cpp - a new, closed FsFile record for a file name.
#include "lib/ktio/fsfile.h"
#include "lib/ktutil/ktassert.h"

#include <cstring>

#define FSNEW_PATH "LIB\\KTIO\\fsnew"

MemHandle fsnew(const char* name, int16_t wTagA, int32_t lTagB, int32_t lTagD, int16_t wTagC) {
    KT_ASSERT(name != nullptr, "name != NULL", FSNEW_PATH, 30);
    const MemHandle hFile = memnew(sizeof(FsFile));
    if (!hFile)
        return nullptr;
    FsFile* f = static_cast<FsFile*>(memlock(hFile));
    if (!f) {
        memfree(hFile);
        return nullptr;
    }
    std::memset(f, 0, sizeof *f);
    // A cut name would name another file, and no name names none: such a
    // record keeps an empty name and refuses to open, create or delete.
    const size_t nameLen = name ? strnlen(name, FS_NAME_SIZE) : 0;
    if (!name)
        f->dwNameError = ERROR_INVALID_PARAMETER;
    else if (nameLen >= FS_NAME_SIZE)
        f->dwNameError = ERROR_FILENAME_EXCED_RANGE;
    else
        std::memcpy(f->szFileName, name, nameLen + 1);
    f->wTagA = wTagA;
    f->lTagB = lTagB;
    f->wTagC = wTagC;
    f->lTagD = lTagD;
    f->lFileType = FS_TYPE_TEXT;
    f->lCreator = FS_CREATOR_MDOS;
    memunlock(hFile);
    SetLastError(ERROR_SUCCESS);
    return hFile;
}
