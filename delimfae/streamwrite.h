// streamwrite.h - the write side of the text stream: output bytes collect
// in the stream's buffer and are written to the file whenever it is full
// and when the file is closed.
#pragma once

#include "delimfae/reading/textstream.h"

#include <cstdint>

// Writes the full buffer out (check line 1950).
void tsWriteFull(TextStream& s);

inline void tsPutChar(TextStream& s, uint8_t b) {
    if (s.uwFill >= s.uwCapacity) [[unlikely]]
        tsWriteFull(s);
    s.buffer[s.uwFill++] = b;
}

// Writes out the bytes waiting in the buffer (check line 1962).
void tsFlush(TextStream& s);
