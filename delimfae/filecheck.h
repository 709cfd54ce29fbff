// filecheck.h - the engine's checks after a file operation, and the
// failures the checks of the support library cannot see.
//
// checkFileStatus finds a failure in the FsFile record, where the
// operation stores it. An operation that cannot lock its record stores
// nothing and only returns its failure, which the check alone would let
// pass: the open would seem done, a close would leave its handle behind, a
// position or a transfer's count would be made up of a result code. These
// checks also judge how the operation ended and treat such a failure as
// the record's own: reported (kind 1) and returned to the guard.
#pragma once

#include "lib/ktutil/ktmemw32.h"

#include <cstdint>

// After an operation that answers a result code, 0 on success (open,
// create, delete, close, seek, and the transfers of fsreadcount and
// fswritecount).
void checkFileOp(MemHandle hFsFile, int16_t wResult, int16_t wLine);
// After an operation that answers a value rather than a result code (the
// position of fstell, the size of fsgeteof): judged by the last-error
// value it left, which is 0 exactly when it succeeded.
void checkFileQuery(MemHandle hFsFile, int16_t wLine);

// Reports a failure concerning the record's file (kind 1, with its name)
// and returns to the guard: for what the file layer does not see as a
// failure, such as a file that is shorter than its size at the open.
[[noreturn]] void failFile(MemHandle hFsFile, int16_t wStatus, int16_t wLine);
// Reports memFullErr (kind 2) and returns to the guard: for memory that
// the memory check cannot judge by a handle.
[[noreturn]] void failMemory(int16_t wLine);
// Fails the running call with TOO_MANY_FIELDS (line 1296): a row holds more
// fields than a field number can count. Reported with the file's name.
[[noreturn]] void failTooManyFields(MemHandle hFsFile);
