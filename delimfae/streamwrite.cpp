// streamwrite.cpp - writing out the text stream's buffer.
#include "delimfae/streamwrite.h"

#include "delimfae/filecheck.h"
#include "lib/ktio/fsfile.h"

#include <cstring>

namespace {

constexpr int16_t LINE_PUTCHAR = 1950;
constexpr int16_t LINE_FLUSH = 1962;

// Writes the first uwFill bytes of the buffer. Bytes a failed write did
// not put out stay pending at the buffer's start, exactly those, so that a
// later flush (a close tried again) writes each byte once.
void writePending(TextStream& s, int16_t wLine) {
    const auto h = static_cast<MemHandle>(s.hFsFile);
    uint16_t uwWritten = 0;
    const int16_t wResult = fswritecount(h, s.buffer, s.uwFill, &uwWritten);
    if (uwWritten > s.uwFill)
        uwWritten = s.uwFill;
    std::memmove(s.buffer, s.buffer + uwWritten, s.uwFill - uwWritten);
    s.uwFill = static_cast<uint16_t>(s.uwFill - uwWritten);
    checkFileOp(h, wResult, wLine);
    // A write that answered success for fewer bytes leaves them pending
    // as well; the disk took no more.
    if (s.uwFill != 0)
        failFile(h, dskFulErr, wLine);
}

} // namespace

void tsWriteFull(TextStream& s) {
    writePending(s, LINE_PUTCHAR);
}

void tsFlush(TextStream& s) {
    if (s.uwFill == 0)
        return;
    writePending(s, LINE_FLUSH);
}
