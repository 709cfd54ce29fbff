// faults.h - failures the tests arrange (see platform/testhooks.h).
#pragma once

#include "platform/testhooks.h"

#include <cstddef>

// True when this call of op is the one a test asked to fail; the last-error
// value then holds the error the test chose, and the caller returns its
// failure value at once. Costs one atomic load while nothing is arranged.
bool platformFaultFires(PlatformFaultOp op);

// For a transfer of up to uWanted bytes: the number of bytes this call may
// move before it fails, when it is the one a test asked to fail part way
// (the failure's error is then in *lpdwError); otherwise uWanted, and
// *lpdwError is 0. A transfer fault without a partial count moves nothing.
size_t platformTransferLimit(PlatformFaultOp op, size_t uWanted, DWORD* lpdwError);
