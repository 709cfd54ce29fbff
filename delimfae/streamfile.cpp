// streamfile.cpp - the text stream's reads and moves through the file
// layer.
#include "delimfae/streamfile.h"

#include "delimfae/filecheck.h"
#include "lib/ktio/fsfile.h"

namespace {

constexpr int16_t LINE_REWIND = 1880;
constexpr int16_t LINE_SEEK_ROW = 1884;
constexpr int16_t LINE_REFILL = 1905;

MemHandle fileOf(const TextStream& s) {
    return static_cast<MemHandle>(s.hFsFile);
}

uint16_t readBlock(TextStream& s, uint32_t* lpReadPos) {
    const MemHandle h = fileOf(s);
    // Back to the cursor's byte, over the bytes not yet consumed. The move
    // goes to the cursor's offset from the start rather than back from
    // where the last read left the file: a read that failed part way has
    // moved the file on, and a later call must still read on from the
    // cursor. Should the move fail, the read would skip bytes: the failure
    // ends the call instead.
    if (s.lpRefill)
        checkFileOp(h, fsseekto(h, tsBytePos(s)), LINE_REFILL);
    // The position places the block in the file, for the progress and for
    // what is left of the file to read.
    const auto lReadPos = static_cast<uint32_t>(fstell(h));
    checkFileQuery(h, LINE_REFILL);
    const uint32_t lLeft = s.lFileSize > lReadPos ? s.lFileSize - lReadPos : 0;
    const auto uwWanted = static_cast<uint16_t>(lLeft < TS_BUFSIZE ? lLeft : TS_BUFSIZE);
    uint16_t uwGot = 0;
    if (uwWanted != 0)
        checkFileOp(h, fsreadcount(h, s.buffer, uwWanted, &uwGot), LINE_REFILL);
    if (uwGot != uwWanted)
        failFile(h, FILE_CHANGED, LINE_REFILL);
    *lpReadPos = lReadPos;
    return uwGot;
}

void rewind(TextStream& s) {
    checkFileOp(fileOf(s), fsseek(fileOf(s), 0, FS_FROM_START), LINE_REWIND);
}

void seekTo(TextStream& s, uint32_t lPos) {
    checkFileOp(fileOf(s), fsseekto(fileOf(s), lPos), LINE_SEEK_ROW);
}

} // namespace

const StreamIo kFsStreamIo = {readBlock, rewind, seekTo};
