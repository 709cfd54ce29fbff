// checkfile.h - the file-status check.
#pragma once

#include "lib/ktsync/jumperrs.h"

#include <cstdint>

// Returns only when the status stored in the FsFile record is 0; otherwise
// reports it (kind 1, with the file's name) and returns to the guard.
void checkFileStatus(MemHandle hFsFile, KtJumpBuf* localJump, const char* lpszModule,
                     int16_t wLine);
