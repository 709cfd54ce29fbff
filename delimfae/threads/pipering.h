// pipering.h - the rings of the pipelined record pass (recordpipe.h):
// slots of the fields the worker cut, each field as a span of its block or
// with its text carried along, and the places of the blocks.
#pragma once

#include "delimfae/reading/textstream.h"
#include "delimfae/reading/tokstate.h"
#include "lib/ktio/fsfile.h"
#include "lib/ktsync/expbuff.h"
#include "platform/win32.h"

#include <cstdint>

// The worker's reading as the host's thread takes it up: each event one
// sink call of the worker's row loop, in 16-bit words. The host keeps a
// cursor, where the next field starts in the block (the byte after the
// event before); each event names the byte after itself, its next, and
// moves the cursor there (a stand does not).
//
// A plain word (high bit clear) is the common field: its next, the field
// a span of the block from the cursor to the byte before next, unquoted.
// Any other event is a word of its next with the high bit set and a word
// of PIPE_* flags. A quoted span (PIPE_FIELD | PIPE_QUOTED) runs from the
// byte after the cursor to its closing quote, two bytes before next. A
// carried text (PIPE_FIELD | PIPE_CARRIED) is followed by its length and
// its offset in the slot's carry bytes; a stand's next is where it stands,
// and two words of the tokenizer's memory follow its flags.
enum : uint16_t {
    PIPE_FIELD = 1,      // a field: its text is a span of the block, or carried
    PIPE_CARRIED = 2,    // the text stands in the slot's carry bytes, final
    PIPE_UNDOUBLE = 4,   // a quoted span whose doubled quotes stand for one each
    PIPE_ROW_DATA = 8,   // a row with data ends after it (rowEnd)
    PIPE_ROW_EMPTY = 16, // a row without data ends after it (rowPassedOver)
    PIPE_AT_END = 32,    // the stream had met the end of the file by then
    PIPE_FILE_END = 64,  // no records remain (END_OF_FILE)
    // Where the host's stream stands should the host fail the field that
    // follows (the one a field number no longer counts): the worker's
    // stream as that field was handed over.
    PIPE_STAND = 128,
    PIPE_QUOTED = 256, // a span between quotes, which starts a byte after the cursor
};
inline constexpr uint16_t PIPE_EXTENDED = 0x8000;
// An event's words at most.
inline constexpr uint32_t PIPE_MOST_WORDS = 4;
// Two words after a slot's events end them: an extended word and this
// flag, which no event has. The host's loop tests for it only among the
// extended events, not on every field.
inline constexpr uint16_t PIPE_SLOT_END = 0x4000;
inline constexpr uint32_t PIPE_END_WORDS = 2;

// What follows a slot's events.
enum : uint8_t {
    PIPE_GOES_ON = 0,     // the next slot
    PIPE_STOPPED = 1,     // the worker stopped: the host asked, or a fault was arranged
    PIPE_READ_FAILED = 2, // the refill that starts the next block failed or fell short
    PIPE_WOULD_GROW = 3,  // a field's text would grow the field buffer
    PIPE_ENDED = 4,       // END_OF_FILE was handed over
};

// Each on cache lines of its own: the worker fills one while the host
// reads the one before.
struct alignas(64) PipeSlot {
    HANDLE hEmpty; // auto-reset, set while the worker may fill it
    HANDLE hFull;  // auto-reset, set once the worker has filled it
    // The block its events lie in: the worker's refills counted from the
    // pipe's start (0: the block the host's stream held then), and where
    // that refill read, and how much.
    uint32_t lBlock;
    uint32_t lBlockPos;
    uint16_t uwBlockBytes;
    uint8_t cEnd;               // PIPE_*: what follows its events
    uint32_t lWords;            // the words of its events
    uint32_t lCarried;          // carry bytes used
    reading::TokenState tokEnd; // the tokenizer's memory after END_OF_FILE
    uint16_t* lpWords;
    uint8_t* lpCarry;            // the room for the slot's carried texts
    const uint8_t* lpBlockBytes; // the block's first byte, from the second block on
};

// The record pass's blocks, from the second on: the file's bytes as the
// worker's stream refills, which the host reads in place. Block b (from 1)
// has place (b - 1) % PIPE_BLOCKS, so that the worker reads at most this
// many blocks past the one the host stands in. A place is read into once
// the host has left the block it held before: by a reader of its own where
// the pipe has one (a second worker, which reads each block ahead from
// where the block before started plus the step a refill makes, a few
// bytes early, with PIPE_BLOCK_SLACK more), else by the worker at its
// refill.
inline constexpr uint32_t PIPE_BLOCKS = 12;
// How far ahead of the block it waits for the reader and the host sleep
// once they have caught up (the reader with the host's leaving of blocks,
// the host with the worker's slots), so that each wakes the other once for
// several blocks. The two together stay two short of the places: the
// blocks the reader has read by the time it sleeps then always hold the
// slots the host sleeps for, and neither waits on the other in a circle.
inline constexpr uint32_t PIPE_READER_AHEAD = 5;
inline constexpr uint32_t PIPE_HOST_AHEAD = PIPE_BLOCKS - 2 - PIPE_READER_AHEAD;
// A refill starts the next block this far on at least, and fewer than
// TS_REFILL_MARGIN bytes further.
inline constexpr uint32_t PIPE_BLOCK_STEP = TS_BUFSIZE - TS_REFILL_MARGIN;
// The bytes read past a block's end so that a block that starts up to this
// far after the reader's guess is in them still (one refill's margin for
// each block between a block and the one its guess is taken from).
inline constexpr uint32_t PIPE_BLOCK_SLACK = TS_REFILL_MARGIN * PIPE_BLOCKS;

struct PipeBlock {
    uint32_t lPos;   // where the place's bytes were read
    uint32_t lBytes; // how many; 0 when none could be read
    uint32_t lStart; // where the block there starts, once the worker has it
};

inline constexpr uint32_t PIPE_NO_STAND = 0xFFFFFFFF;
inline constexpr uint32_t PIPE_NO_SLOT = 0xFFFFFFFF;

// Where the host's thread stands in the ring, kept from one export to the
// next, on cache lines of its own.
struct alignas(64) PipeHost {
    uint32_t lSlot;         // the slot the host reads, or waits for
    const uint16_t* lpWord; // the next event's first word in it, while the host holds it
    bool bHolds;            // the slot is filled and the host's to read
    uint32_t lBlock;        // the block the host's stream holds
    uint32_t lCursor;       // the cursor, in that block
    uint16_t uwLastFlags;   // the last event taken (a plain word's PIPE_FIELD); 0 while none
    bool bStand;            // a stand event was taken for the record
    uint32_t lStandPos;     // where it stands, in the block
    uint32_t lStandTok;     // the tokenizer's memory there
    bool bStandAtEnd;
    uint32_t lAheadSlot; // a slot whose filling the host has waited for already, or PIPE_NO_SLOT
    // The block the host's fields lie in: its own stream's buffer for the
    // first, then the worker's blocks, where they were read and how much.
    const uint8_t* lpBytes;
    uint32_t lBlockPos;
    uint16_t uwBlockBytes;
};

struct PipeRing {
    HANDLE hEnded; // manual reset, set once the worker's reading has ended
    uint32_t lSlots;
    uint32_t lSlotWords;  // words of events a slot holds, whole lines of them
    uint32_t lLineWords;  // the words the worker writes at a time: 32, or 8 in small slots
    uint32_t lCarryBytes; // carry bytes a slot holds
    PipeSlot* aSlot;
    // The places of the blocks, each of TS_BUFSIZE bytes, the slack and 16
    // bytes of padding; what each holds; their events, auto-reset: set
    // while the place is free to read into (the host left its block), and
    // once the reader has read it.
    uint8_t* lpBlocks;
    uint32_t lBlockStride;
    PipeBlock aBlock[PIPE_BLOCKS];
    HANDLE ahBlockFree[PIPE_BLOCKS];
    HANDLE ahBlockRead[PIPE_BLOCKS];
    bool bReader;          // a second worker reads the blocks
    uint32_t lSecondBlock; // where the second block is to start, as the pipe starts
    GrowBuffer fieldBuf;   // the worker's field store's buffer, of the host's size
    bool bRunning;         // the worker reads ahead of the host
    bool bOff;             // the pipe does not start again for the open file
    FsStamp stamp;         // the file as the pipe started
    PipeHost host;

    // The place of block lBlock (from 1), and its memory.
    static uint32_t placeOf(uint32_t lBlock) { return (lBlock - 1) % PIPE_BLOCKS; }
    uint8_t* placeBytes(uint32_t lPlace) const { return lpBlocks + lPlace * lBlockStride; }
};
