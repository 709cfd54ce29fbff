// ktmemw32.h - length-prefixed movable memory blocks.
//
// A block is a movable global-heap block whose first 4 bytes hold the length
// of the data that follows. memlock hands out the address of the data. The
// allocating, measuring and growing operations set the last-error value to 0
// when they succeed.
#pragma once

#include "platform/win32.h"

#include <cstdint>

typedef HGLOBAL MemHandle;

constexpr int32_t KTMAXBLOCK = 0x7FFFFFFF;
// Largest block, length word included, that a growth may produce.
constexpr uint32_t KTMAXGROWN = 0x7FFFFFFE;

#define KTMEM_PATH "LIB\\KTUTIL\\ktmemw32"

MemHandle memnew(int32_t lSize);
void* memlock(MemHandle h);
void memunlock(MemHandle h);
void memfree(MemHandle h);
uint32_t memlength(MemHandle h);
// Appends l bytes from d; returns the handle to use from then on, or null
// with h and its content unchanged.
MemHandle memappend(const void* d, MemHandle h, int32_t l);

// Where a growth's failed assertions are said to be: the caller's source
// path and the lines of its reallocation and of its lock.
struct MemGrowSite {
    const char* lpszPath;
    int16_t wReallocLine;
    int16_t wLockLine;
};
// The growth of memappend and of the growable buffers: h grows by uAdded
// data bytes, copied from lpAdded or zeros when it is null. Returns the
// handle to use from then on; null with h and its content unchanged when
// the block would exceed KTMAXGROWN (without a dialog), the heap refuses or
// the grown block cannot be locked.
MemHandle memgrow(MemHandle h, uint32_t uAdded, const void* lpAdded, const MemGrowSite& site);
