// mapring.h - the ring of the field map's chunks (mapchunks.h): a slot for
// each chunk in flight, with what its scan found and the quotes among the
// bytes read past its end; the quote parities that chain the chunks; and a
// buffer for each thread of the pass that it reads its chunks into.
#pragma once

#include "platform/win32.h"

#include <atomic>
#include <cstdint>

// Bytes read before a chunk's start, to see whether a line end stands
// right before it.
inline constexpr uint32_t MAP_LOOKBACK = 8;

enum : uint8_t {
    MAP_SCANNED = 0,    // the scan from the guessed row start went to its end
    MAP_FAILED = 1,     // a read failed or fell short: the host reads from here on
    MAP_NO_START = 2,   // no row starts in the chunk by the quote parity
    MAP_UNRECORDED = 3, // more rows than the slot records, or no parity: the host reads it
};

// Each on cache lines of its own: workers fill neighbouring slots at once.
struct alignas(64) MapSlot {
    HANDLE hFree; // auto-reset, set while the host does not need the slot
    HANDLE hFull; // auto-reset, set once the thread that took the chunk has filled it
    // Filled by the thread that took the chunk:
    uint32_t lChunk;
    uint32_t lTailBytes; // bytes read past the chunk's end
    uint8_t cState;      // MAP_*
    bool bEof;           // the scan reached the end of the file
    bool bTooWide;       // a row with more fields than a number counts ended the scan
    uint32_t lGuess;     // the first row start after the chunk's start, by the quote parity
    uint32_t lScanEnd;   // the first row start at or after the chunk's end (or the file's end)
    uint32_t lMaxFields;
    uint32_t lDeltas; // entries in lpDeltas
    // Where each row with data ends, from the guess on (up to a too wide
    // row): each a distance from the end before, in 16 bits; a larger one
    // is 0xFFFF and then its low and high halves.
    uint16_t* lpDeltas;
    // The double quotes among the bytes read past the chunk's end: bit i of
    // word i / 32 for byte i, the bits past them clear.
    uint32_t* lpTailQuotes;
};

struct MapRing {
    uint32_t lSlots;      // 2 per worker
    uint32_t lChunkBytes; // the chunk size
    uint32_t lTail;       // bytes read past a chunk's end
    // A buffer for each thread of the pass, lBufStride bytes apart, which
    // it reads each of its chunks into with the lookback and the tail: one
    // that stays in the thread's cache from chunk to chunk.
    uint8_t* lpBufs;
    uint32_t lBufStride;
    uint32_t lDeltaRoom;         // entries of each slot's lpDeltas
    uint32_t lChunks;            // chunks of the pass
    std::atomic<uint32_t> lNext; // the next chunk to take
    // The correction of the quote parity found where a chunk had to be
    // read again (a stray quote): the parity of later guesses is flipped.
    std::atomic<uint32_t> lParityFix;
    // The quote parity after chunk c (every quote counted), in entry c of
    // 2 * lSlots: (c + 1) * 4 + the parity, 2 when it is not known; set,
    // then its event, once known.
    std::atomic<uint32_t>* alParity;
    HANDLE* ahParity; // auto-reset
    MapSlot* aSlot;
};
