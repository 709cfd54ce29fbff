// filecheck.h - the engine's check after a file operation.
//
// checkFileStatus finds a failure in the FsFile record, where the
// operation stores it. An operation that cannot lock its record stores
// nothing and only returns its failure, which the check alone would let
// pass: the open would seem done, a close would leave its handle behind, a
// transfer's result code would be taken for a byte count. These checks
// also judge what the operation returned and treat such a failure as the
// record's own: reported (kind 1) and returned to the guard.
#pragma once

#include "lib/ktutil/ktmemw32.h"

#include <cstdint>

// After an operation whose result is 0 on success (open, create, delete,
// close, seek).
void checkFileOp(MemHandle hFsFile, int16_t wResult, int16_t wLine);
// After a transfer, which answers a byte count or a negative result code.
void checkTransfer(MemHandle hFsFile, int16_t wResult, int16_t wLine);
