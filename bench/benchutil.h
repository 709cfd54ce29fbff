// benchutil.h - what every benchmark program needs: a monotonic clock, the
// allocation counter when it is preloaded, and the process's peak memory.
#pragma once

#include <cstdint>

// Seconds on a monotonic clock.
double nowSeconds();

// Allocation calls so far (malloc, calloc, realloc, aligned forms) when
// the counting library is preloaded; -1 otherwise.
int64_t allocationCalls();

// Peak resident set of this process in KiB.
long peakRssKiB();
