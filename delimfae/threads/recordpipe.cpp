// recordpipe.cpp - the pipelined record pass (recordpipe.h): the worker's
// reading into the ring, and the host's delivery from it.
#include "delimfae/threads/recordpipe.h"

#include "delimfae/context.h"
#include "delimfae/delivery.h"
#include "delimfae/keeplasterror.h"
#include "delimfae/reading/rowloop.h"
#include "delimfae/threads/readpool.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

// ---- The worker's side ----------------------------------------------------

// The worker's reading ends: the host asked (or the slot it needs for what
// it has to say cannot be had), or a field would grow the field buffer.
struct PipeStop {};
struct PipeWouldGrow {};

void refuseGrowth(GrowBuffer&) {
    throw PipeWouldGrow{};
}
void neverGrown(GrowBuffer&) {}

// A worker's wait for the host to free its next step (a slot, a block's
// place): none where the step's event h is set already. Where the worker
// has caught up with the host, it first sleeps on hAhead, the event of the
// step lAheadStep several on (null: none), so that the host wakes it once
// for them; that step's own wait is then done. False for the stop.
struct CatchUpWait {
    uint32_t lAhead = PIPE_NO_SLOT; // a step whose event was waited for already

    bool wait(ReadThreads& rt, uint32_t lStep, HANDLE h, uint32_t lAheadStep, HANDLE hAhead) {
        if (lStep == lAhead) {
            lAhead = PIPE_NO_SLOT;
            return true;
        }
        if (WaitForSingleObject(h, 0) == WAIT_OBJECT_0)
            return true;
        if (hAhead) {
            if (!rtWaitOr(rt, hAhead))
                return false;
            lAhead = lAheadStep;
        }
        return rtWaitOr(rt, h);
    }
};

// The worker's sink: each sink call of its row loop as an event of the
// ring, the events of each block in slots of their own. A row's end is an
// event of its own after the row's last field, which names the byte after
// its line end; so the common field, an unquoted span, is one plain word.
struct PipeSink {
    static constexpr bool kWholeRows = false;
    static constexpr bool kStoresText = true;
    static constexpr bool kRawSpans = true;

    ReadThreads& rt;
    TextStream& ws;
    // The ring's sizes and parts, kept here: the ring's record shares cache
    // lines with what the host writes.
    const uint32_t lSlots;
    const uint32_t lSlotWords;
    const uint32_t lLineWords;
    const uint32_t lCarryBytes;
    PipeSlot* const aSlot;
    const HANDLE hFile;
    PipeSlot* lpSlot = nullptr;    // the slot being filled
    uint16_t* lpWord = nullptr;    // where its next line of words goes
    uint16_t* lpWordEnd = nullptr; // the end of its room for lines
    // The words not yet in the slot: a line of them goes into the slot past
    // the caches (the host reads it on another core, and the lines it read
    // there last time round need not come back for the worker's writes).
    // Each event is put whole here, and the line goes once it is full; what
    // the event put past it begins the next line.
    alignas(16) uint16_t auwLine[32 + PIPE_MOST_WORDS] = {};
    uint16_t* lpInLine = auwLine; // the next word's place in it
    uint16_t* const lpLineEnd;    // the line's end
    const uint8_t* lpBase;        // the block's first byte
    uint32_t lBlockPos;           // where it was read, and how much
    uint16_t uwBlockBytes;
    const uint8_t* lpAt;  // where the next field starts
    uint32_t lSlot = 0;   // the slot's index, or the next one's
    CatchUpWait slotWait; // for the slots' emptying
    uint32_t lBlock = 0;  // refills since the start
    uint32_t lFields = 0; // fields of the record so far, as its delivery numbers them

    PipeSink(ReadThreads& pool, TextStream& stream)
        : rt(pool), ws(stream), lSlots(pool.pipe.lSlots), lSlotWords(pool.pipe.lSlotWords),
          lLineWords(pool.pipe.lLineWords), lCarryBytes(pool.pipe.lCarryBytes),
          aSlot(pool.pipe.aSlot), hFile(pool.aWorker[0].hFile), lpLineEnd(auwLine + lLineWords),
          lpBase(stream.lpBufStart), lBlockPos(stream.lReadPos), uwBlockBytes(stream.uwBytesRead),
          lpAt(stream.lpCursor) {}

    uint16_t offsetOf(const uint8_t* lp) const { return static_cast<uint16_t>(lp - lpBase); }
    uint16_t atEnd() const { return tsAtEnd(ws) ? PIPE_AT_END : 0; }

    // The next slot, for the block lInBlock.
    void openSlot(uint32_t lInBlock) {
        PipeSlot& slot = aSlot[lSlot];
        // Caught up, the worker sleeps until half the ring is empty.
        const uint32_t lAhead = (lSlot + lSlots / 2) % lSlots;
        if (!slotWait.wait(rt, lSlot, slot.hEmpty, lAhead,
                           lAhead != lSlot ? aSlot[lAhead].hEmpty : nullptr))
            throw PipeStop{};
        slot.lBlock = lInBlock;
        slot.lBlockPos = lBlockPos;
        slot.uwBlockBytes = uwBlockBytes;
        slot.lpBlockBytes = lpBase;
        slot.lCarried = 0;
        slot.cEnd = PIPE_GOES_ON;
        lpSlot = &slot;
        lpWord = slot.lpWords;
        lpWordEnd = slot.lpWords + lSlotWords;
    }
    [[gnu::always_inline]] void word(uint16_t uw) { *lpInLine++ = uw; }
    // An event was put whole: a full line goes into the slot.
    [[gnu::always_inline]] void put() {
        if (lpInLine >= lpLineEnd) [[unlikely]]
            streamLine();
    }
    [[gnu::noinline]] void streamLine() {
        auto* const lpTo = reinterpret_cast<__m128i*>(lpWord);
        const auto* const lpFrom = reinterpret_cast<const __m128i*>(auwLine);
        for (uint32_t i = 0; i < lLineWords / 8; ++i)
            _mm_stream_si128(lpTo + i, _mm_load_si128(lpFrom + i));
        lpWord += lLineWords;
        // The rest of the event, fewer words than an event has at most.
        static_assert(PIPE_MOST_WORDS == 4);
        uint64_t uRest;
        std::memcpy(&uRest, lpLineEnd, sizeof uRest);
        std::memcpy(auwLine, &uRest, sizeof uRest);
        lpInLine = auwLine + (lpInLine - lpLineEnd);
        if (lpWordEnd - lpWord < static_cast<ptrdiff_t>(lLineWords))
            nextSlot(); // the rest of the event goes with it
    }
    void publish(uint8_t cEnd) {
        const auto lInLine = static_cast<size_t>(lpInLine - auwLine);
        std::memcpy(lpWord, auwLine, lInLine * sizeof(uint16_t));
        lpWord += lInLine;
        lpInLine = auwLine;
        lpSlot->lWords = static_cast<uint32_t>(lpWord - lpSlot->lpWords);
        static_assert(PIPE_END_WORDS == 2);
        lpWord[0] = PIPE_EXTENDED;
        lpWord[1] = PIPE_SLOT_END;
        _mm_sfence(); // the words streamed are seen before the slot is
        lpSlot->cEnd = cEnd;
        SetEvent(lpSlot->hFull);
        lpSlot = nullptr;
        lpWord = lpWordEnd = nullptr;
        lSlot = (lSlot + 1) % lSlots;
    }
    // A full slot goes to the host; the next one goes on in the same block.
    [[gnu::noinline]] void nextSlot() {
        if (lpSlot)
            publish(PIPE_GOES_ON);
        openSlot(lBlock);
    }
    // An extended event's first two words.
    void extended(uint32_t lNext, uint16_t uwFlags) {
        word(static_cast<uint16_t>(lNext | PIPE_EXTENDED));
        word(uwFlags);
    }
    // Before the field its delivery can no longer number: where the host's
    // stream stands should the host fail it.
    [[gnu::always_inline]] void standFirst() {
        if (++lFields == reading::MAX_FIELD_NUM + 1) [[unlikely]]
            stand();
    }
    [[gnu::noinline]] void stand() {
        static_assert(sizeof(reading::TokenState) == 4);
        uint16_t auwTok[2];
        std::memcpy(auwTok, &ws.tok, sizeof ws.tok);
        extended(offsetOf(ws.lpCursor), static_cast<uint16_t>(PIPE_STAND | atEnd()));
        word(auwTok[0]);
        word(auwTok[1]);
        put();
    }
    // A field the quick path cut: an unquoted span is a plain word, the
    // byte after its delimiter or line end (the row's end names the byte
    // after a line end's pair).
    [[gnu::always_inline]] void fieldSpan(const uint8_t* lpRaw, uint32_t lRaw, bool bUndouble,
                                          const uint8_t*) {
        standFirst();
        if (lpRaw == lpAt && !bUndouble) [[likely]] {
            lpAt = lpRaw + lRaw + 1;
            word(offsetOf(lpAt));
        } else {
            // A quoted span: its text runs from the byte after the cursor to
            // the closing quote.
            lpAt = lpRaw + lRaw + 2; // after the closing quote and the delimiter
            if (!bUndouble)
                extended(offsetOf(lpAt), PIPE_FIELD | PIPE_QUOTED);
            else
                extended(offsetOf(lpAt), PIPE_FIELD | PIPE_QUOTED | PIPE_UNDOUBLE);
        }
        put();
    }
    void field(const char* lpText, uint32_t lLen) {
        standFirst();
        if (lpSlot->lCarried + lLen + 16 > lCarryBytes)
            nextSlot();
        std::memcpy(lpSlot->lpCarry + lpSlot->lCarried, lpText, lLen);
        lpAt = ws.lpCursor;
        extended(offsetOf(lpAt), static_cast<uint16_t>(PIPE_FIELD | PIPE_CARRIED | atEnd()));
        word(static_cast<uint16_t>(lLen));
        word(static_cast<uint16_t>(lpSlot->lCarried));
        lpSlot->lCarried += lLen;
        put();
    }
    // The worker reads on past every row: the host's delivery stops at the
    // row-end events.
    bool rowEnded(uint16_t uwKind, uint32_t lNextPos) {
        lpAt = lpBase + (lNextPos - ws.lReadPos);
        extended(offsetOf(lpAt), static_cast<uint16_t>(uwKind | atEnd()));
        put();
        lFields = 0;
        return true;
    }
    [[gnu::always_inline]] bool rowEnd(uint32_t lNextPos) {
        return rowEnded(PIPE_ROW_DATA, lNextPos);
    }
    bool rowPassedOver(uint32_t lNextPos) { return rowEnded(PIPE_ROW_EMPTY, lNextPos); }
    void blanksDropped() {}

    void fileEnded() {
        extended(offsetOf(ws.lpCursor), static_cast<uint16_t>(PIPE_FILE_END | atEnd()));
        lpSlot->tokEnd = ws.tok;
        publish(PIPE_ENDED);
    }
    // The reading ends here for the reason cEnd, which the host finds after
    // the events so far; in a slot of the block lInBlock when it needs one.
    void end(uint8_t cEnd, uint32_t lInBlock) {
        if (!lpSlot)
            openSlot(lInBlock);
        publish(cEnd);
    }

    // The refill that starts the next block: the slot of the block before
    // goes to the host, and a slot of the new block, with where the refill
    // read, begins.
    uint16_t refill(uint32_t* lpReadPos) {
        const uint32_t lPos = tsBytePos(ws);
        if (lpSlot)
            publish(PIPE_GOES_ON);
        if (rtStopping(rt))
            throw PipeStop{};
        if (rtFaultArranged()) {
            end(PIPE_STOPPED, lBlock + 1);
            throw PipeStop{};
        }
        const uint32_t lLeft = ws.lFileSize > lPos ? ws.lFileSize - lPos : 0;
        const auto uwWanted = static_cast<uint16_t>(std::min(lLeft, TS_BUFSIZE));
        ++lBlock;
        lBlockPos = lPos;
        uwBlockBytes = uwWanted;
        uint8_t* const lpBytes = takeBlock(lPos, uwWanted);
        lpBase = lpBytes;
        openSlot(lBlock);
        ws.lpBlock = lpBytes;
        *lpReadPos = lPos;
        return uwWanted;
    }
    // The uwWanted bytes at lPos, the block lBlock, in its place: as the
    // reader read them, or read here (no reader, or it read elsewhere or
    // nothing), through the worker's own handle.
    uint8_t* takeBlock(uint32_t lPos, uint16_t uwWanted) {
        PipeRing& p = rt.pipe;
        const uint32_t lPlace = PipeRing::placeOf(lBlock);
        uint8_t* const lpPlace = p.placeBytes(lPlace);
        PipeBlock& k = p.aBlock[lPlace];
        if (uwWanted == 0)
            return lpPlace;
        if (!rtWaitOr(rt, p.bReader ? p.ahBlockRead[lPlace] : p.ahBlockFree[lPlace]))
            throw PipeStop{};
        k.lStart = lPos;
        if (p.bReader && k.lBytes != 0 && lPos >= k.lPos && lPos - k.lPos <= PIPE_BLOCK_SLACK &&
            lPos + uwWanted <= k.lPos + k.lBytes)
            return lpPlace + (lPos - k.lPos);
        if (rtFaultArranged()) {
            end(PIPE_STOPPED, lBlock);
            throw PipeStop{};
        }
        if (!rtReadAt(hFile, lPos, lpPlace, uwWanted)) {
            end(PIPE_READ_FAILED, lBlock);
            throw PipeStop{};
        }
        return lpPlace;
    }
};

uint16_t pipeReadBlock(TextStream& s, uint32_t* lpReadPos) {
    return static_cast<PipeSink*>(s.hFsFile)->refill(lpReadPos);
}
void noMove(TextStream&) {}
void noSeek(TextStream&, uint32_t) {}
// The worker's stream only reads on, through the sink's refill.
const StreamIo kPipeIo = {pipeReadBlock, noMove, noSeek};

// The reader's job: each block from the second on, read into its place
// once the place is free, from where the block is to start at the
// earliest: the step of a refill on from the start of the block that had
// the place before (or from where the second block is to start, for the
// first blocks), with the slack the later start of the refills between
// may take. Nothing is read while a platform fault is arranged (the worker
// then stops at its refill). It runs until the pipe stops.
void readBlocksAhead(ReadThreads& rt) {
    PipeRing& p = rt.pipe;
    const HANDLE hFile = rt.aWorker[1].hFile;
    CatchUpWait placeWait;
    for (uint32_t lBlock = 1;; ++lBlock) {
        const uint32_t lPlace = PipeRing::placeOf(lBlock);
        // Caught up, the reader sleeps until several places are free.
        const uint32_t lAhead = lBlock + PIPE_READER_AHEAD;
        if (!placeWait.wait(rt, lBlock, p.ahBlockFree[lPlace], lAhead,
                            p.ahBlockFree[PipeRing::placeOf(lAhead)]))
            return;
        PipeBlock& k = p.aBlock[lPlace];
        const uint64_t lFrom = lBlock <= PIPE_BLOCKS
                                   ? p.lSecondBlock + uint64_t{lBlock - 1} * PIPE_BLOCK_STEP
                                   : k.lStart + uint64_t{PIPE_BLOCKS} * PIPE_BLOCK_STEP;
        const uint64_t lLeft = rt.lFileSize > lFrom ? rt.lFileSize - lFrom : 0;
        const auto lBytes =
            static_cast<uint32_t>(std::min<uint64_t>(lLeft, TS_BUFSIZE + PIPE_BLOCK_SLACK));
        k.lPos = static_cast<uint32_t>(std::min<uint64_t>(lFrom, rt.lFileSize));
        k.lBytes = 0;
        if (lBytes != 0 && !rtFaultArranged() &&
            rtReadAt(hFile, k.lPos, p.placeBytes(lPlace), lBytes))
            k.lBytes = lBytes;
        SetEvent(p.ahBlockRead[lPlace]);
    }
}

// The worker's job: the rows from the host's place to the end of the file
// (the sink reads on past every row), a stop (taken at the next refill or
// wait for a slot), or a field it cannot carry. A second worker reads the
// blocks ahead.
void pipeJob(ReadThreads& rt, uint32_t lWorker) {
    if (lWorker == 1) {
        readBlocksAhead(rt);
        return;
    }
    PipeRing& p = rt.pipe;
    TextStream& ws = *rt.aWorker[0].lpStream;
    reading::FieldStore store{};
    store.buf = p.fieldBuf;
    store.checkGrown = neverGrown;
    store.refuseGrowth = refuseGrowth;
    reading::Reader r{ws, store, rt.bComma};
    PipeSink sink(rt, ws);
    ws.hFsFile = &sink;
    try {
        try {
            sink.nextSlot();
            while (reading::readRows(r, sink) != END_OF_FILE) {
            }
            sink.fileEnded();
        } catch (const PipeWouldGrow&) {
            sink.end(PIPE_WOULD_GROW, sink.lBlock);
        }
    } catch (const PipeStop&) {
    }
    ws.hFsFile = nullptr;
    SetEvent(p.hEnded);
}

// ---- The host's side ------------------------------------------------------

// How far ahead of the event it takes the host fetches the words.
constexpr uint32_t PREFETCH_WORDS = 64;

// The tokenizer's memory after the last event the host took.
reading::TokenState tokenizerAfter(const ReadThreads& rt, uint16_t uwFlags) {
    reading::TokenState tok;
    tok.reset();
    if (uwFlags & PIPE_FILE_END)
        tok = rt.pipe.aSlot[rt.pipe.host.lSlot].tokEnd;
    else if (uwFlags & (PIPE_ROW_DATA | PIPE_ROW_EMPTY))
        tok.recordEnded();
    else
        tok.fieldEnded(rt.bComma ? reading::COMMA : reading::TAB);
    return tok;
}

// The worker stops, and the host's stream, which holds the block of the
// last event taken, stands after that event as one thread stands there (or
// at lPos with tok, when given); nothing moves when no event was taken.
void takeOver(FaeContext& ctx, const reading::TokenState* lpTok = nullptr, uint32_t lPos = 0,
              bool bAtEnd = false) {
    ReadThreads& rt = *ctx.lpThreads;
    PipeRing& p = rt.pipe;
    rtStop(rt);
    p.bRunning = false;
    TextStream& s = ctx.stream;
    const PipeHost& h = p.host;
    if (lpTok) {
        tsTakeBlock(s, h.lBlockPos, h.lpBytes, h.uwBlockBytes, lPos, bAtEnd, *lpTok);
        return;
    }
    const uint16_t f = h.uwLastFlags;
    if (f != 0)
        tsTakeBlock(s, h.lBlockPos, h.lpBytes, h.uwBlockBytes, h.lBlockPos + h.lCursor,
                    (f & PIPE_AT_END) != 0, tokenizerAfter(rt, f));
}

// Whether the worker's reading of the block that starts at a refill stands
// for the host's: it does when the file is as it was when the pipe
// started (no fault arranged since). The last error stays as it was.
bool fileAsItWas(FaeContext& ctx) {
    const KeepLastError keep;
    FsStamp now;
    return !rtFaultArranged() &&
           fsgetstamp(static_cast<MemHandle>(ctx.stream.hFsFile), &now) == 0 &&
           now == ctx.lpThreads->pipe.stamp;
}

// The ring as a pipe starts: every slot free, nothing filled.
void resetRing(PipeRing& p) {
    for (uint32_t i = 0; i < p.lSlots; ++i) {
        ResetEvent(p.aSlot[i].hFull);
        SetEvent(p.aSlot[i].hEmpty);
    }
    for (uint32_t i = 0; i < PIPE_BLOCKS; ++i) {
        SetEvent(p.ahBlockFree[i]);
        ResetEvent(p.ahBlockRead[i]);
        p.aBlock[i] = PipeBlock{};
    }
    ResetEvent(p.hEnded);
}

// Starts the worker from where the host's stream stands; false when it
// cannot run.
bool startPipe(FaeContext& ctx) {
    ReadThreads& rt = *ctx.lpThreads;
    PipeRing& p = rt.pipe;
    TextStream& s = ctx.stream;
    // A reader of the blocks where the machine has a processor for it
    // beside the host's and the worker's.
    const uint32_t lWorkers = rtReady(rt, rt.lWorkers >= 3 ? 2 : 1);
    if (lWorkers == 0)
        return false;
    const KeepLastError keep;
    if (fsgetstamp(static_cast<MemHandle>(s.hFsFile), &p.stamp) != 0)
        return false;
    resetRing(p);
    TextStream& ws = *rt.aWorker[0].lpStream;
    tsInit(ws, &kPipeIo);
    tsCopyReadState(ws, s);
    ws.lOpenState = TS_OPEN_READ;
    gbclear(&p.fieldBuf);
    PipeHost& h = p.host;
    h.lSlot = 0;
    h.lpWord = nullptr;
    h.bHolds = false;
    h.lBlock = 0;
    h.lCursor = tsBytePos(s) - s.lReadPos;
    h.uwLastFlags = 0;
    h.bStand = false;
    h.lAheadSlot = PIPE_NO_SLOT;
    h.lpBytes = s.buffer;
    h.lBlockPos = s.lReadPos;
    h.uwBlockBytes = s.uwBytesRead;
    p.bReader = lWorkers >= 2;
    // The first refill: at the threshold of the block the stream holds,
    // or where it stands before its first.
    p.lSecondBlock = s.lpRefill ? s.lReadPos + PIPE_BLOCK_STEP : tsBytePos(s);
    rtRun(rt, pipeJob, lWorkers);
    p.bRunning = true;
    return true;
}

// One thread reads the record, or the rest of it.
int16_t readOnOneThread(FaeContext& ctx, Delivery& delivery, bool bInRow, uint32_t rowText,
                        uint32_t* lpPos) {
    reading::Reader r = readerOf(ctx);
    const int16_t status =
        bInRow ? reading::readRowsOn(r, delivery, rowText != 0) : reading::readRows(r, delivery);
    *lpPos = tsBytePos(ctx.stream);
    return status;
}

// Waits until the slot is filled. Where the host has caught up with the
// worker it sleeps until more of the ring is filled (or the reading ends),
// so that it wakes once for several slots: half the ring, or no further
// than the blocks a sleeping reader has read for it (each slot of a block
// of its own at worst). The last error stays as it was.
void waitFilled(PipeRing& p, PipeHost& h) {
    if (h.lAheadSlot == h.lSlot) {
        h.lAheadSlot = PIPE_NO_SLOT; // its filling was waited for already
        return;
    }
    const KeepLastError keep;
    const HANDLE hFull = p.aSlot[h.lSlot].hFull;
    if (WaitForSingleObject(hFull, 0) == WAIT_OBJECT_0)
        return;
    const uint32_t lAhead = (h.lSlot + std::min(p.lSlots / 2, PIPE_HOST_AHEAD)) % p.lSlots;
    const HANDLE ah[2] = {p.aSlot[lAhead].hFull, p.hEnded};
    if (lAhead != h.lSlot && WaitForMultipleObjects(2, ah, FALSE, INFINITE) == WAIT_OBJECT_0)
        h.lAheadSlot = lAhead;
    WaitForSingleObject(hFull, INFINITE);
}

} // namespace

bool pipeMayRead(const FaeContext& ctx) {
    const ReadThreads* rt = ctx.lpThreads;
    if (!rt)
        return false;
    if (rt->pipe.bRunning)
        return true;
    const TextStream& s = ctx.stream;
    // A stream whose last refill failed holds no bytes it could read on in.
    return !rt->pipe.bOff && rt->lBusy == 0 && s.hFsFile && s.lOpenState == TS_OPEN_READ &&
           s.lFileSize == rt->lFileSize && !tsReadsLentBytes(s) && !tsAtEnd(s) &&
           (!s.lpRefill || s.uwBytesRead != 0) && ctx.field.buf.lpData &&
           ctx.field.buf.lCapacity == rt->pipe.fieldBuf.lCapacity &&
           s.lFileSize - std::min(s.lFileSize, tsBytePos(s)) >= rt->sizes.lMinFileBytes / 2 &&
           !rtFaultArranged();
}

void pipeHandBack(FaeContext& ctx) {
    if (pipeRunning(ctx))
        takeOver(ctx);
}

int16_t pipeReadRecord(FaeContext& ctx, Delivery& delivery, uint32_t* lpPos) {
    ReadThreads& rt = *ctx.lpThreads;
    PipeRing& p = rt.pipe;
    if (!p.bRunning && !startPipe(ctx))
        return readOnOneThread(ctx, delivery, false, 0, lpPos);
    PipeHost& h = p.host;
    h.bStand = false;
    TextStream& s = ctx.stream;
    reading::FieldStore& store = ctx.field;
    const RecordRequest& req = delivery.req;
    uint32_t lFieldNum = delivery.lFieldNum; // the delivery's, kept here
    uint32_t rowText = 0;                    // nonzero when a field of the row so far holds text
    for (;;) {
        PipeSlot& slot = p.aSlot[h.lSlot];
        if (!h.bHolds) {
            waitFilled(p, h);
            h.bHolds = true;
            h.lpWord = slot.lpWords;
            bool bOneThread = false;
            if (slot.lBlock != h.lBlock && slot.lWords != 0) {
                // The slot's events lie in the next block: one thread
                // refills its stream here, in the field that crosses into
                // the block. The worker's read stands for that refill
                // while the file is as it was; the host reads the block
                // where the worker put it.
                if (!fileAsItWas(ctx)) {
                    p.bOff = true;
                    bOneThread = true;
                } else {
                    // The block left may take another one.
                    if (h.lBlock != 0)
                        SetEvent(p.ahBlockFree[PipeRing::placeOf(h.lBlock)]);
                    // A refill that succeeds leaves no last error.
                    SetLastError(ERROR_SUCCESS);
                    h.lBlock = slot.lBlock;
                    h.lpBytes = slot.lpBlockBytes;
                    h.lBlockPos = slot.lBlockPos;
                    h.uwBlockBytes = slot.uwBlockBytes;
                }
            } else if (slot.lBlock != h.lBlock && slot.cEnd == PIPE_GOES_ON) {
                // A later block without a field of its own: a field that
                // spans blocks, which one thread cuts.
                bOneThread = true;
            }
            if (bOneThread) {
                takeOver(ctx);
                delivery.lFieldNum = lFieldNum;
                return readOnOneThread(ctx, delivery, lFieldNum != 0, rowText, lpPos);
            }
        }
        // The slot's events, all in the block the host's stream holds.
        // The words end in PIPE_SLOT_END.
        const uint16_t* w = h.lpWord;
        const uint8_t* const lpBuf = h.lpBytes;
        const auto fileOf = [&s] { return s.hFsFile; };
        char* const lpText = store.buf.lpData;
        const uint32_t lCapacity = store.buf.lCapacity;
        uint32_t lCursor = h.lCursor;
        uint16_t uwFlags = h.uwLastFlags;
        bool bStop = false; // a record with data, or the end of the file
        // The field buffer's zeros held here, where the host's calls cannot
        // touch them, and given back wherever the loop is left.
        uint32_t dirty = store.tail.lDirty;
        // Where the host stands in the slot, kept for its next call.
        const auto keepPlace = [&] {
            store.tail.lDirty = dirty;
            h.lpWord = w;
            h.lCursor = lCursor;
            h.uwLastFlags = uwFlags;
        };
        try {
            for (;;) {
                // The worker wrote the words on its own core: they are
                // fetched ahead of their use (a prefetch does not fault,
                // so words past the slot's do no harm).
                _mm_prefetch(reinterpret_cast<const char*>(w + PREFETCH_WORDS), _MM_HINT_T0);
                const uint16_t x = *w++;
                if (!(x & PIPE_EXTENDED)) [[likely]] {
                    // A span of the block from the cursor, up to its
                    // delimiter.
                    const uint32_t lLen = x - 1 - lCursor;
                    storePaddedText(lpText, dirty, lCapacity, lpBuf + lCursor, lLen);
                    rowText |= lLen;
                    lCursor = x;
                    uwFlags = PIPE_FIELD;
                    nextField<true>(req, lFieldNum, lLen, lpText, fileOf);
                    continue;
                }
                const uint32_t lNext = x & ~PIPE_EXTENDED;
                const uint16_t f = *w++;
                if (f == (PIPE_FIELD | PIPE_QUOTED)) [[likely]] {
                    // A quoted span of the block, between the cursor's
                    // opening quote and the closing quote before next's
                    // delimiter.
                    const uint32_t lLen = lNext - 3 - lCursor;
                    storePaddedText(lpText, dirty, lCapacity, lpBuf + lCursor + 1, lLen);
                    rowText |= lLen;
                    lCursor = lNext;
                    uwFlags = f;
                    nextField<true>(req, lFieldNum, lLen, lpText, fileOf);
                    continue;
                }
                if (f == PIPE_SLOT_END)
                    break;
                if (f & PIPE_UNDOUBLE) {
                    // The same, its doubled quotes put once each.
                    store.tail.lDirty = dirty;
                    const uint32_t lLen = storeUndoubled(store.buf, store.tail, lpBuf + lCursor + 1,
                                                         lNext - 3 - lCursor);
                    dirty = store.tail.lDirty;
                    rowText |= lLen;
                    lCursor = lNext;
                    uwFlags = f;
                    nextField<true>(req, lFieldNum, lLen, lpText, fileOf);
                    continue;
                }
                if (f & PIPE_STAND) {
                    h.lStandPos = lNext;
                    h.lStandTok = w[0] | static_cast<uint32_t>(w[1]) << 16;
                    h.bStandAtEnd = (f & PIPE_AT_END) != 0;
                    h.bStand = true;
                    w += 2;
                    continue;
                }
                if (f & PIPE_CARRIED) {
                    const uint32_t lLen = w[0];
                    storeText(lpText, dirty, lCapacity, slot.lpCarry + w[1], lLen,
                              slot.lpCarry + p.lCarryBytes);
                    w += 2;
                    rowText |= lLen;
                    lCursor = lNext;
                    uwFlags = f;
                    nextField<true>(req, lFieldNum, lLen, lpText, fileOf);
                    continue;
                }
                lCursor = lNext;
                uwFlags = f;
                if (f & (PIPE_ROW_DATA | PIPE_FILE_END)) {
                    bStop = true;
                    break;
                }
                if (f & PIPE_ROW_EMPTY) {
                    lFieldNum = 0;
                    rowText = 0;
                }
            }
        } catch (...) {
            // The host failed a field: its stream stands where one thread's
            // stands then.
            keepPlace();
            delivery.lFieldNum = lFieldNum;
            if (h.bStand) {
                reading::TokenState tok;
                std::memcpy(static_cast<void*>(&tok), &h.lStandTok, sizeof tok);
                takeOver(ctx, &tok, h.lBlockPos + h.lStandPos, h.bStandAtEnd);
            } else {
                takeOver(ctx);
            }
            throw;
        }
        keepPlace();
        if (bStop) {
            delivery.lFieldNum = lFieldNum;
            if (uwFlags & PIPE_ROW_DATA) {
                *lpPos = h.lBlockPos + lCursor;
                return END_OF_RECORD;
            }
            takeOver(ctx);
            *lpPos = tsBytePos(s);
            return END_OF_FILE;
        }
        if (slot.cEnd != PIPE_GOES_ON) {
            if (slot.cEnd == PIPE_READ_FAILED)
                p.bOff = true;
            takeOver(ctx);
            delivery.lFieldNum = lFieldNum;
            return readOnOneThread(ctx, delivery, lFieldNum != 0, rowText, lpPos);
        }
        const KeepLastError keep;
        SetEvent(slot.hEmpty);
        h.bHolds = false;
        h.lSlot = (h.lSlot + 1) % p.lSlots;
    }
}
