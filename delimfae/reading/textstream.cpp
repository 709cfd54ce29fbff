// textstream.cpp - refill, rewind and the move to a row's start: the read
// side of the text stream.
#include "delimfae/reading/textstream.h"

#include "platform/leadbyte.h"

#include <cstring>

namespace {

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
// reads as an empty one.
void refill(TextStream& s) {
    if (!s.hFsFile || !s.lpIo) {
        s.uwBytesRead = 0;
        s.lpCursor = s.buffer;
        s.lpDataEnd = s.buffer;
        return;
    }
    // A read that fails part way leaves other bytes in the buffer: until one
    // succeeds, the buffer holds no bytes of the file that a move to a row
    // could take up again.
    s.uwBytesRead = 0;
    uint32_t lReadPos = 0;
    s.lpBlock = s.buffer;
    const uint16_t uwGot = s.lpIo->readBlock(s, &lReadPos);
    uint8_t* const lpBytes = s.lpBlock;
    s.lReadPos = lReadPos;
    s.uwBytesRead = uwGot;
    s.lpBufStart = lpBytes; // the bytes lent before, if any, are left
    s.lpBufEnd = lpBytes + TS_BUFSIZE;
    s.lpCursor = lpBytes;
    s.lpRefill = lpBytes + TS_BUFSIZE - TS_REFILL_MARGIN;
    s.lpDataEnd = lpBytes + s.uwBytesRead;
}

} // namespace

void tsInit(TextStream& s, const StreamIo* lpIo) {
    std::memset(&s, 0, sizeof s);
    s.lpIo = lpIo;
    s.uwCapacity = TS_BUFSIZE;
    setClasses(s);
    setEmptyState(s);
}

void tsRewind(TextStream& s) {
    if (s.hFsFile && s.lpIo)
        s.lpIo->rewind(s);
    s.uwBytesRead = 0;
    s.lEofCount = 0;
    s.lReadPos = 0;
    s.uwFill = 0;
    s.lRecord = 0;
    s.tok.reset();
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
        if (s.hFsFile && s.lpIo)
            s.lpIo->seekTo(s, lPos);
        s.uwBytesRead = 0;
        s.lEofCount = 0;
        s.lReadPos = lPos;
        setEmptyState(s);
    }
    // As the tokenizer stands after a row's end.
    s.tok.recordEnded();
}

void tsDetach(TextStream& s) {
    s.lpBufStart = s.buffer;
    s.lpBufEnd = s.buffer + TS_BUFSIZE;
    s.lpCursor = s.lpBufStart;
    s.lpDataEnd = s.lpBufStart;
    s.lpFastEnd = s.lpBufStart;
    s.lpRefill = nullptr;
}

void tsCopyReadState(TextStream& to, const TextStream& from) {
    const auto rebase = [&](const uint8_t* p) -> uint8_t* {
        return p ? to.buffer + (p - from.buffer) : nullptr;
    };
    std::memcpy(to.buffer, from.buffer, sizeof to.buffer);
    to.lFileSize = from.lFileSize;
    to.uwBytesRead = from.uwBytesRead;
    to.lEofCount = from.lEofCount;
    to.lRecord = from.lRecord;
    to.tok = from.tok;
    to.lReadPos = from.lReadPos;
    to.lpCursor = rebase(from.lpCursor);
    to.lpBufStart = rebase(from.lpBufStart);
    to.lpDataEnd = rebase(from.lpDataEnd);
    to.lpRefill = rebase(from.lpRefill);
    to.lpBufEnd = rebase(from.lpBufEnd);
    to.lpFastEnd = rebase(from.lpFastEnd);
    std::memcpy(to.abClass, from.abClass, sizeof to.abClass);
    to.bLeadBytes = from.bLeadBytes;
}

void tsTakeBlock(TextStream& s, uint32_t lReadPos, const uint8_t* lpBytes, uint16_t uwBytes,
                 uint32_t lPos, bool bAtEnd, const reading::TokenState& tok) {
    if (lpBytes != s.buffer)
        std::memcpy(s.buffer, lpBytes, uwBytes);
    s.lReadPos = lReadPos;
    s.uwBytesRead = uwBytes;
    s.lpBufStart = s.buffer;
    s.lpBufEnd = s.buffer + TS_BUFSIZE;
    s.lpDataEnd = s.buffer + uwBytes;
    s.lpRefill = s.buffer + TS_BUFSIZE - TS_REFILL_MARGIN;
    // A refill that obtained nothing met the end of the file at once.
    s.lEofCount = bAtEnd || uwBytes == 0 ? 1 : 0;
    s.lpCursor = s.buffer + (lPos - lReadPos);
    s.tok = tok;
    setFastEnd(s);
}

void tsLendBytes(TextStream& s, const uint8_t* lpBytes, uint32_t n, uint32_t lReadPos,
                 uint32_t lPos, bool bLast, const reading::TokenState& tok) {
    uint8_t* const lpStart = const_cast<uint8_t*>(lpBytes);
    s.lpBufStart = lpStart;
    s.lpDataEnd = lpStart + n;
    // A full buffer refills at its threshold; a short one ends the file.
    s.lpBufEnd = bLast ? s.lpDataEnd + 1 : s.lpDataEnd;
    s.lpRefill = bLast ? s.lpDataEnd : s.lpDataEnd - TS_REFILL_MARGIN;
    s.lReadPos = lReadPos;
    // No refill read these bytes: a move to a row reads the file again.
    s.uwBytesRead = 0;
    s.lEofCount = 0;
    s.lpCursor = lpStart + (lPos - lReadPos);
    s.tok = tok;
    setFastEnd(s);
}
