// textstream.cpp - refill, rewind, the move to a row's start and the write
// side of the text stream.
#include "delimfae/textstream.h"

#include "delimfae/blockscan.h"
#include "delimfae/filecheck.h"
#include "delimfae/frame.h"
#include "lib/ktio/fsfile.h"
#include "platform/leadbyte.h"

#include <cstring>

namespace {

constexpr int16_t LINE_REWIND = 1880;
constexpr int16_t LINE_SEEK_ROW = 1884;
constexpr int16_t LINE_REFILL = 1905;
constexpr int16_t LINE_PUTCHAR = 1950;
constexpr int16_t LINE_FLUSH = 1962;

void setEmptyState(TextStream& s) {
    s.lpBufStart = s.buffer;
    s.lpCursor = s.buffer;
    s.lpDataEnd = s.buffer + TS_BUFSIZE;
    s.lpBufEnd = s.buffer + TS_BUFSIZE;
    s.lpRefill = nullptr;
    s.lpFastEnd = s.buffer;
}

void setClasses(TextStream& s) {
    const LeadByteTable& lead = platformLeadBytes();
    s.bLeadBytes = 0;
    for (unsigned b = 0; b < 256; ++b) {
        const bool isLead = lead.isLead(static_cast<unsigned char>(b));
        s.abClass[b] = isLead ? CC_LEAD : 0;
        s.bLeadBytes |= isLead ? 1 : 0;
    }
    s.abClass[reading::CR] = CC_LINE;
    s.abClass[reading::LF] = CC_LINE;
    s.abClass[reading::QUOTE] = CC_QUOTE;
    s.abClass[reading::COMMA] = CC_COMMA;
    s.abClass[reading::TAB] = CC_TAB;
}

// Where the inline path of tsGetChar must hand over to the slow one.
void setFastEnd(TextStream& s) {
    if (s.lEofCount != 0 || !s.lpRefill)
        s.lpFastEnd = s.lpBufStart;
    else if (s.lpDataEnd >= s.lpBufEnd)
        s.lpFastEnd = s.lpRefill;
    else
        s.lpFastEnd = s.lpDataEnd - 1; // the last byte decides alone whether it pairs
}

// Reads the next block from the cursor's byte on. A stream without a file
// reads as an empty one. Only the bytes the file had when it was opened
// are read (lFileSize): a file that grew since is read as it was then, and
// one that ended before that size fails the call with FILE_CHANGED rather
// than passing a cut file off as a whole one.
void refill(TextStream& s) {
    if (!s.hFsFile) {
        s.uwBytesRead = 0;
        s.lpCursor = s.buffer;
        s.lpDataEnd = s.buffer;
        return;
    }
    const MemHandle h = s.hFsFile;
    // Back to the cursor's byte, over the bytes not yet consumed. The move
    // goes to the cursor's offset from the start rather than back from
    // where the last read left the file: a read that failed part way has
    // moved the file on, and a later call must still read on from the
    // cursor. Should the move fail, the read would skip bytes: the failure
    // ends the call instead.
    if (s.lpRefill)
        checkFileOp(h, fsseekto(h, tsBytePos(s)), LINE_REFILL);
    // The position places the block in the file, for the progress and for
    // what is left of the file to read. The stream takes it only once the
    // block is read: until then the cursor belongs to the block before.
    const auto lReadPos = static_cast<uint32_t>(fstell(h));
    checkFileQuery(h, LINE_REFILL);
    const uint32_t lLeft = s.lFileSize > lReadPos ? s.lFileSize - lReadPos : 0;
    const auto uwWanted = static_cast<uint16_t>(lLeft < TS_BUFSIZE ? lLeft : TS_BUFSIZE);
    uint16_t uwGot = 0;
    // A read that fails part way leaves other bytes in the buffer: until one
    // succeeds, the buffer holds no bytes of the file that a move to a row
    // could take up again.
    s.uwBytesRead = 0;
    if (uwWanted != 0)
        checkFileOp(h, fsreadcount(h, s.buffer, uwWanted, &uwGot), LINE_REFILL);
    if (uwGot != uwWanted)
        failFile(h, FILE_CHANGED, LINE_REFILL);
    s.lReadPos = lReadPos;
    s.uwBytesRead = uwGot;
    s.lpCursor = s.buffer;
    s.lpRefill = s.buffer + TS_BUFSIZE - TS_REFILL_MARGIN;
    s.lpDataEnd = s.buffer + s.uwBytesRead;
}

// Writes the first uwFill bytes of the buffer. Bytes a failed write did
// not put out stay pending at the buffer's start, exactly those, so that a
// later flush (a close tried again) writes each byte once.
void writePending(TextStream& s, int16_t wLine) {
    uint16_t uwWritten = 0;
    const int16_t wResult = fswritecount(s.hFsFile, s.buffer, s.uwFill, &uwWritten);
    if (uwWritten > s.uwFill)
        uwWritten = s.uwFill;
    std::memmove(s.buffer, s.buffer + uwWritten, s.uwFill - uwWritten);
    s.uwFill = static_cast<uint16_t>(s.uwFill - uwWritten);
    checkFileOp(s.hFsFile, wResult, wLine);
    // A write that answered success for fewer bytes leaves them pending
    // as well; the disk took no more.
    if (s.uwFill != 0)
        failFile(s.hFsFile, dskFulErr, wLine);
}

} // namespace

void tsInit(TextStream& s) {
    std::memset(&s, 0, sizeof s);
    s.uwCapacity = TS_BUFSIZE;
    setClasses(s);
    setEmptyState(s);
}

void tsRewind(TextStream& s) {
    if (s.hFsFile) {
        checkFileOp(s.hFsFile, fsseek(s.hFsFile, 0, FS_FROM_START), LINE_REWIND);
    }
    s.uwBytesRead = 0;
    s.lEofCount = 0;
    s.lReadPos = 0;
    s.uwFill = 0;
    s.lRecord = 0;
    s.wLastStatus = 0;
    s.lLastTerm = 0;
    s.bTermPaired = 0;
    setEmptyState(s);
    std::memset(s.buffer, 0, sizeof s.buffer);
}

int32_t tsGetCharSlow(TextStream& s) {
    if (s.lpCursor >= s.lpDataEnd)
        ++s.lEofCount;
    if (s.lEofCount != 0) {
        s.lpFastEnd = s.lpBufStart;
        return 0;
    }
    // Only a read that filled the buffer can be followed by another one.
    if (s.lpDataEnd >= s.lpBufEnd && (!s.lpRefill || s.lpCursor >= s.lpRefill)) {
        refill(s);
        if (s.uwBytesRead == 0) {
            ++s.lEofCount;
            s.lpFastEnd = s.lpBufStart;
            return 0;
        }
    }
    setFastEnd(s);
    uint8_t* p = s.lpCursor;
    const uint8_t b = *p;
    if ((s.abClass[b] & CC_LEAD) && p + 1 < s.lpDataEnd) {
        s.lpCursor = p + 2;
        return static_cast<int32_t>(b) << 8 | p[1];
    }
    s.lpCursor = p + 1;
    return b;
}

void tsSeekRowStart(TextStream& s, uint32_t lPos) {
    // Within the bytes of the last refill the cursor moves there; the data
    // is the file's from lReadPos on.
    const uint32_t lOffset = lPos - s.lReadPos;
    if (s.hFsFile && s.lpRefill && lPos >= s.lReadPos && lOffset < s.uwBytesRead) {
        s.lpCursor = s.lpBufStart + lOffset;
        s.lEofCount = 0;
        setFastEnd(s);
    } else {
        if (s.hFsFile)
            checkFileOp(s.hFsFile, fsseekto(s.hFsFile, lPos), LINE_SEEK_ROW);
        s.uwBytesRead = 0;
        s.lEofCount = 0;
        s.lReadPos = lPos;
        setEmptyState(s);
    }
    // As the tokenizer stands after a row's end.
    s.wLastStatus = END_OF_RECORD;
    s.lLastTerm = reading::CR;
    s.bTermPaired = 0;
}

void tsWriteFull(TextStream& s) {
    writePending(s, LINE_PUTCHAR);
}

void tsFlush(TextStream& s) {
    if (s.uwFill == 0)
        return;
    writePending(s, LINE_FLUSH);
}
