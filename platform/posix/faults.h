// faults.h - failures the tests arrange (see platform/testhooks.h).
#pragma once

#include "platform/testhooks.h"

// True when this call of op is the one a test asked to fail; the last-error
// value then holds the error the test chose, and the caller returns its
// failure value at once. Costs one atomic load while nothing is arranged.
bool platformFaultFires(PlatformFaultOp op);
