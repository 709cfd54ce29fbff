// textstream.h - the buffered text stream: a 32000-byte buffer filled from
// the open file and handed out a character at a time, and on the write side
// collecting output bytes.
//
// A character is one byte, or a lead byte of the ANSI code page with its
// trail byte (value lead * 256 + trail). Reading and writing a character
// are inline: the common case is a compare, a table load and a store; the
// refill and the write of a full buffer are out of line.
#pragma once

#include "lib/ktutil/ktmemw32.h"

#include <cstdint>

constexpr uint32_t TS_BUFSIZE = 32000;
// A full buffer is refilled once the cursor is this close to its end, so
// that a character and one look-ahead never straddle two buffers.
constexpr uint32_t TS_REFILL_MARGIN = 4;

// Open states of a stream.
enum : int32_t { TS_NEVER_OPENED = 0, TS_OPEN_READ = 1, TS_OPEN_WRITE = 2, TS_CLOSED = 3 };

// Character classes of single bytes (TextStream::abClass).
enum : uint8_t {
    CC_LEAD = 1,  // lead byte of the ANSI code page
    CC_LINE = 2,  // CR or LF
    CC_QUOTE = 4, // double quote
    CC_COMMA = 8,
    CC_TAB = 16,
};

struct TextStream {
    MemHandle hFsFile;    // the FsFile of the open file, null when none
    uint32_t lFileSize;   // size when opened for reading
    uint16_t uwBytesRead; // bytes the last refill obtained
    int32_t lEofCount;    // nonzero once the end of the file was reached
    uint16_t uwFill;      // write side: bytes waiting in the buffer
    uint16_t uwCapacity;  // write side: always TS_BUFSIZE
    int32_t lOpenState;   // TS_NEVER_OPENED ... TS_CLOSED
    int32_t lRecord;      // number of the data record last delivered
    int16_t wLastStatus;  // the tokenizer's last status (0, 502, 501)
    int32_t lLastTerm;    // what ended the tokenizer's last field: 9, 44, 13 or 0
    uint8_t bTermPaired;  // the line end of lLastTerm 13 was a pair (CR LF, LF CR)
    uint32_t lReadPos;    // file offset of the buffer's first byte
    uint8_t* lpCursor;    // next unread byte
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
};

// Zeroes the stream and puts it in the empty state (the first read
// refills); takes the ANSI code page's lead bytes.
void tsInit(TextStream& s);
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
// before (check line 1884). Within the bytes of the last refill nothing is
// read again.
void tsSeekRowStart(TextStream& s, uint32_t lPos);

// Writes the full buffer out (check line 1950).
void tsWriteFull(TextStream& s);

inline void tsPutChar(TextStream& s, uint8_t b) {
    if (s.uwFill >= s.uwCapacity) [[unlikely]]
        tsWriteFull(s);
    s.buffer[s.uwFill++] = b;
}

// Writes out the bytes waiting in the buffer (check line 1962).
void tsFlush(TextStream& s);
