// textstream.h - the text stream: the reading core's byte source. A
// 32000-byte buffer filled from the open file and handed out a character
// at a time, with the tokenizer's memory that is reset with it. The buffer
// also collects output bytes when the stream writes (the engine's
// delimfae/streamwrite.h); the core only reads.
//
// A character is one byte, or a lead byte of the ANSI code page with its
// trail byte (value lead * 256 + trail). Reading a character is inline: the
// common case is a compare, a table load and a store; the refill is out of
// line and reaches the file through the stream's StreamIo, which its owner
// supplies (the engine's file layer, or a host's own file).
#pragma once

#include "delimfae/reading/bytes.h"
#include "delimfae/reading/tokstate.h"

#include <cstdint>

constexpr uint32_t TS_BUFSIZE = 32000;
// A full buffer is refilled once the cursor is this close to its end, so
// that a character and one look-ahead never straddle two buffers.
constexpr uint32_t TS_REFILL_MARGIN = 4;

// Open states of a stream.
enum : int32_t { TS_NEVER_OPENED = 0, TS_OPEN_READ = 1, TS_OPEN_WRITE = 2, TS_CLOSED = 3 };

struct TextStream;

// How a stream reaches its file. Each operation either succeeds or fails
// the running call (it does not return then).
struct StreamIo {
    // Reads the block that starts at the cursor's byte into the buffer's
    // start: up to TS_BUFSIZE bytes, no more than the file held when it
    // was opened. Sets *lpReadPos to the block's file offset and answers
    // its length; 0 at the end of the file. An owner that keeps blocks of
    // its own may read into one of those instead and name it in lpBlock.
    uint16_t (*readBlock)(TextStream& s, uint32_t* lpReadPos);
    // Moves the file to offset 0 (a rewind).
    void (*rewind)(TextStream& s);
    // Moves the file to lPos, a row's first byte.
    void (*seekTo)(TextStream& s, uint32_t lPos);
};

struct TextStream {
    void* hFsFile;           // the owner's handle of the open file, null when none
    const StreamIo* lpIo;    // how the file is reached
    uint32_t lFileSize;      // size when opened for reading
    uint16_t uwBytesRead;    // bytes the last refill obtained
    int32_t lEofCount;       // nonzero once the end of the file was reached
    uint16_t uwFill;         // write side: bytes waiting in the buffer
    uint16_t uwCapacity;     // write side: always TS_BUFSIZE
    int32_t lOpenState;      // TS_NEVER_OPENED ... TS_CLOSED
    int32_t lRecord;         // number of the data record last delivered
    reading::TokenState tok; // the tokenizer's memory, reset with the stream
    uint32_t lReadPos;       // file offset of the buffer's first byte
    uint8_t* lpCursor;       // next unread byte
    uint8_t* lpBufStart;
    uint8_t* lpDataEnd; // one past the last valid byte
    uint8_t* lpRefill;  // refill threshold; null before the first refill
    uint8_t* lpBufEnd;
    // Characters before this address need neither a refill nor an end test:
    // the threshold of a full buffer, the last valid byte of a short one,
    // the buffer's start when the slow path must decide.
    uint8_t* lpFastEnd;
    uint8_t abClass[256]; // CC_* of each byte value, lead bytes taken at tsInit
    int32_t bLeadBytes;   // nonzero when the ANSI code page has lead bytes
    uint8_t buffer[TS_BUFSIZE];
    // Never written: a text that ends at the buffer's end can be loaded 16
    // bytes at a time (storePaddedText).
    uint8_t abPadding[16];
    // Where the last refill put its bytes: the buffer, or a block of the
    // owner's (TS_BUFSIZE bytes with 16 of padding behind them, which its
    // readBlock named).
    uint8_t* lpBlock;
};

// Zeroes the stream, binds it to io and puts it in the empty state (the
// first read refills); takes the ANSI code page's lead bytes.
void tsInit(TextStream& s, const StreamIo* lpIo);
// Back to offset 0 and the empty state; resets the reading state.
void tsRewind(TextStream& s);

// The refill and end handling behind tsGetChar.
int32_t tsGetCharSlow(TextStream& s);

// The next character, 0 at the end of the file.
inline int32_t tsGetChar(TextStream& s) {
    uint8_t* p = s.lpCursor;
    if (p < s.lpFastEnd) [[likely]] {
        const uint8_t b = *p;
        if (!(s.abClass[b] & CC_LEAD)) [[likely]] {
            s.lpCursor = p + 1;
            return b;
        }
        s.lpCursor = p + 2;
        return static_cast<int32_t>(b) << 8 | p[1];
    }
    return tsGetCharSlow(s);
}

// The character at the cursor without consuming it or refilling; 0 when
// the buffer holds no more data.
inline int32_t tsPeekChar(const TextStream& s) {
    const uint8_t* p = s.lpCursor;
    if (p >= s.lpDataEnd)
        return 0;
    const uint8_t b = *p;
    if ((s.abClass[b] & CC_LEAD) && p + 1 < s.lpDataEnd)
        return static_cast<int32_t>(b) << 8 | p[1];
    return b;
}

// File offset of the next character to be read.
inline uint32_t tsBytePos(const TextStream& s) {
    return s.lReadPos + static_cast<uint32_t>(s.lpCursor - s.lpBufStart);
}
// File offset of the byte at p, which lies in the buffer.
inline uint32_t tsPosOf(const TextStream& s, const uint8_t* p) {
    return s.lReadPos + static_cast<uint32_t>(p - s.lpBufStart);
}

// The end of the file was reached; tsGetChar answers 0 until a rewind.
inline bool tsAtEnd(const TextStream& s) {
    return s.lEofCount != 0;
}
// Nothing has been read since the open or the last rewind.
inline bool tsAtTop(const TextStream& s) {
    return tsBytePos(s) == 0 && !tsAtEnd(s);
}
// The ANSI code page has lead bytes: a character may be two bytes.
inline bool tsHasLeadBytes(const TextStream& s) {
    return s.bLeadBytes != 0;
}

// Moves the stream to lPos, the first byte of a row that an earlier reading
// of the same file found, with the tokenizer as it stands after the row
// before. Within the bytes of the last refill nothing is read again.
void tsSeekRowStart(TextStream& s, uint32_t lPos);
// The stream reads nothing more until it is bound again: no data, no
// refill.
void tsDetach(TextStream& s);

// The read state of from in to, which keeps its own file, io and open
// state: the bytes of from's last refill, where it stands among them, its
// file offsets and size, and the tokenizer's memory, so that to reads on
// exactly as from would. from reads its own buffer (no lent bytes).
void tsCopyReadState(TextStream& to, const TextStream& from);
// The stream holds the uwBytes bytes at lpBytes as the refill that read
// them at lReadPos left them (the same bytes, read by another stream of
// the same file) and stands at lPos among them, with the tokenizer's
// memory tok; bAtEnd when the end of the file had been reached there. It
// reads on, and refills, exactly as that stream would.
void tsTakeBlock(TextStream& s, uint32_t lReadPos, const uint8_t* lpBytes, uint16_t uwBytes,
                 uint32_t lPos, bool bAtEnd, const reading::TokenState& tok);
// The stream reads the n bytes at lpBytes, the file's bytes from lReadPos
// on, where their owner keeps them, from lPos on with the tokenizer's
// memory tok; after them it refills from its file, unless bLast says they
// run to the file's end (else n is at least TS_REFILL_MARGIN). For whole
// rows only: a stored text may be read up to the end of the stream's own
// buffer. A move to a row or a rewind leaves the lent bytes.
void tsLendBytes(TextStream& s, const uint8_t* lpBytes, uint32_t n, uint32_t lReadPos,
                 uint32_t lPos, bool bLast, const reading::TokenState& tok);
// The stream reads bytes lent to it.
inline bool tsReadsLentBytes(const TextStream& s) {
    return s.lpBufStart != s.buffer;
}
