// benchutil.h - what the benchmark programs share: a monotonic clock, the
// allocation counter when it is preloaded, and a run in a child process
// whose peak memory is measured.
#pragma once

#include <cstdint>

// Seconds on a monotonic clock.
double nowSeconds();

// Allocation calls so far (malloc, calloc, realloc, aligned forms) when
// the counting library is preloaded; -1 otherwise.
int64_t allocationCalls();

// Runs work(argc, argv) in a forked child and waits for it, then prints
// "peak_kib=N", the child's ru_maxrss. The child starts from this small
// program, not from whatever launched it: on Linux a process's ru_maxrss
// keeps the high-water mark of its image before exec. Returns the child's
// exit status (1 when it was killed, with "error=signal" printed).
int runMeasured(int (*work)(int, char**), int argc, char** argv);
