// fsdelete.cpp - deletes the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

#define FSDELETE_PATH "LIB\\KTIO\\fsdelete"

int16_t fsdelete(MemHandle hFile) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSDELETE_PATH, 29);
    // Works by name alone: hWinFile stays untouched, and a name fsnew refused never reaches
    // DeleteFileA.
    return fsnamedop(hFile, [](FsFile& f) { return fsresult(DeleteFileA(f.szFileName) != FALSE); });
}
