// expbuff.h - growable buffers on movable memory blocks.
//
// A GrowBuffer owns one block and keeps it locked, so that lpData stays put
// between growths. A record of all zeros is a valid buffer without a block.
#pragma once

#include "lib/ktutil/ktmemw32.h"

#include <cstdint>

#define EXPBUFF_PATH "LIB\\KTSYNC\\expbuff"

struct GrowBuffer {
    MemHandle hBlock;
    char* lpData;
    uint32_t lCapacity;
    uint32_t lReserve;  // 256
    uint32_t lGrowStep; // 1024
};

constexpr uint32_t GB_RESERVE = 256;
constexpr uint32_t GB_GROWSTEP = 1024;

void gbinit(GrowBuffer* lpBuf, int32_t lSize);
void gbrelease(GrowBuffer* lpBuf);
// Zeroes the whole capacity.
void gbclear(GrowBuffer* lpBuf);
// Makes room for n bytes plus the reserve; 1 when the block was created or
// grown (the caller then reads lpData again and checks hBlock), else 0.
// When it cannot be created or grown, the buffer is left without a block
// (the old one freed) and still 1 is returned; the check then fails.
int16_t gbreserve(GrowBuffer* lpBuf, uint32_t n);

// Enlarges a block by newSize zero bytes; the handle to use from then on, or
// null with the block unchanged.
MemHandle expbuff(MemHandle theHdl, uint32_t newSize);
