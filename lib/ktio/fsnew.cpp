// fsnew.cpp - a new, closed FsFile record for a file name.
#include "lib/ktio/fsfile.h"
#include "lib/ktutil/ktassert.h"

#include <cstring>

#define FSNEW_PATH "LIB\\KTIO\\fsnew"

namespace {

constexpr char CUT_MARK[] = "...";
constexpr size_t CUT_KEPT = FS_NAME_SIZE - sizeof CUT_MARK;

// The start of a name too long for the record, cut before a whole
// character of the ANSI code page and followed by "...".
void keepCutName(char (&szName)[FS_NAME_SIZE], const char* name) {
    size_t n = 0;
    while (n < CUT_KEPT) {
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(name[n])) && name[n + 1] ? 2 : 1;
        if (n + step > CUT_KEPT)
            break;
        n += step;
    }
    std::memcpy(szName, name, n);
    std::memcpy(szName + n, CUT_MARK, sizeof CUT_MARK);
}

} // namespace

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
    // record refuses to open, create or delete. A name too long keeps its
    // start, marked as cut, for the reports that name the file.
    const size_t nameLen = name ? strnlen(name, FS_NAME_SIZE) : 0;
    if (!name) {
        f->dwNameError = ERROR_INVALID_PARAMETER;
    } else if (nameLen >= FS_NAME_SIZE) {
        f->dwNameError = ERROR_FILENAME_EXCED_RANGE;
        keepCutName(f->szFileName, name);
    } else {
        std::memcpy(f->szFileName, name, nameLen + 1);
    }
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
