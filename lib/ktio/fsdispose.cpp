// fsdispose.cpp - frees an FsFile record. The file is closed first by the
// caller; this does not close it.
#include "lib/ktio/fsfile.h"

void fsdispose(MemHandle hFile) {
    memfree(hFile);
}
