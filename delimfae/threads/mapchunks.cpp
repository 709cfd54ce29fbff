// mapchunks.cpp - the field map's chunks: read, guessed and scanned by the
// workers, taken in file order by the host's thread (mapchunks.h).
#include "delimfae/threads/mapchunks.h"

#include "delimfae/context.h"
#include "delimfae/keeplasterror.h"
#include "delimfae/reading/rowloop.h"
#include "delimfae/rowstats.h"
#include "delimfae/threads/readpool.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

#include <algorithm>

namespace {

constexpr uint8_t PARITY_UNKNOWN = 2;
constexpr uint32_t NO_ROW_START = UINT32_MAX;
constexpr uint16_t LONG_DELTA = 0xFFFF;
// Looks at the chain's parity before sleeping on it (about 50 us).
constexpr uint32_t PARITY_SPINS = 2000;
// A worker's scan that runs this many chunks past its chunk's end (a row
// that long) is left to the host's thread.
constexpr uint32_t MOST_CHUNKS_PAST = 4;

// A worker's read that failed or fell short; a scan run too far; rows too
// many to record.
struct ChunkUnread {};
struct ChunkTooLong {};
struct ChunkTooMany {};

// The parity of the quotes among n bytes at p. The compares of each lane
// are kept in four running XORs, so that the loads go as fast as the cache
// gives them, and counted once at the end.
uint32_t quoteParityTail(const uint8_t* p, uint32_t i, uint32_t n, uint32_t lanes) {
    uint32_t parity = static_cast<uint32_t>(__builtin_popcount(lanes)) & 1;
    for (; i < n; ++i)
        parity ^= p[i] == '"' ? 1u : 0u;
    return parity;
}

uint32_t quoteParitySse2(const uint8_t* p, uint32_t n) {
    const __m128i quote = _mm_set1_epi8('"');
    const auto at = [p](uint32_t i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    };
    __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
    uint32_t i = 0;
    for (; i + 64 <= n; i += 64) {
        a0 = _mm_xor_si128(a0, _mm_cmpeq_epi8(at(i), quote));
        a1 = _mm_xor_si128(a1, _mm_cmpeq_epi8(at(i + 16), quote));
        a2 = _mm_xor_si128(a2, _mm_cmpeq_epi8(at(i + 32), quote));
        a3 = _mm_xor_si128(a3, _mm_cmpeq_epi8(at(i + 48), quote));
    }
    for (; i + 16 <= n; i += 16)
        a0 = _mm_xor_si128(a0, _mm_cmpeq_epi8(at(i), quote));
    const __m128i all = _mm_xor_si128(_mm_xor_si128(a0, a1), _mm_xor_si128(a2, a3));
    return quoteParityTail(p, i, n, static_cast<uint32_t>(_mm_movemask_epi8(all)));
}

READING_AVX2_BEGIN
uint32_t quoteParityAvx2(const uint8_t* p, uint32_t n) {
    const __m256i quote = _mm256_set1_epi8('"');
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    uint32_t i = 0;
    for (; i + 128 <= n; i += 128) {
        const auto* v = reinterpret_cast<const __m256i*>(p + i);
        a0 = _mm256_xor_si256(a0, _mm256_cmpeq_epi8(_mm256_loadu_si256(v), quote));
        a1 = _mm256_xor_si256(a1, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 1), quote));
        a2 = _mm256_xor_si256(a2, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 2), quote));
        a3 = _mm256_xor_si256(a3, _mm256_cmpeq_epi8(_mm256_loadu_si256(v + 3), quote));
    }
    for (; i + 32 <= n; i += 32) {
        const auto* v = reinterpret_cast<const __m256i*>(p + i);
        a0 = _mm256_xor_si256(a0, _mm256_cmpeq_epi8(_mm256_loadu_si256(v), quote));
    }
    const __m256i all = _mm256_xor_si256(_mm256_xor_si256(a0, a1), _mm256_xor_si256(a2, a3));
    return quoteParityTail(p, i, n, static_cast<uint32_t>(_mm256_movemask_epi8(all)));
}
READING_AVX2_END

uint32_t quoteParity(const uint8_t* p, uint32_t n) {
    return reading::scannerUsesAvx2() ? quoteParityAvx2(p, n) : quoteParitySse2(p, n);
}

// The quotes among n bytes at p as bits: bit i of lpBits[i / 32] for byte
// i, the bits past n clear.
void quoteBits(const uint8_t* p, uint32_t n, uint32_t* lpBits) {
    const __m128i quote = _mm_set1_epi8('"');
    uint32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const auto* v = reinterpret_cast<const __m128i*>(p + i);
        const auto lo =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v), quote)));
        const auto hi =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v + 1), quote)));
        lpBits[i / 32] = lo | hi << 16;
    }
    if (i < n) {
        uint32_t bits = 0;
        for (uint32_t j = 0; i + j < n; ++j)
            bits |= (p[i + j] == '"' ? 1u : 0u) << j;
        lpBits[i / 32] = bits;
    }
}

// The parity of the first n bits of lpBits.
uint32_t bitParity(const uint32_t* lpBits, uint32_t n) {
    uint32_t all = 0;
    for (uint32_t i = 0; i < n / 32; ++i)
        all ^= lpBits[i];
    if (n % 32)
        all ^= lpBits[n / 32] & ((1u << (n % 32)) - 1);
    return static_cast<uint32_t>(__builtin_parity(all));
}

bool isLineEnd(uint8_t b) {
    return b == reading::CR || b == reading::LF;
}

// The first row start in p at or after lStart and before lEnd, p holding n
// bytes, when the quote state at lStart is bInQuotes and every quote opens
// or closes a quoted part: the byte after a line end outside quotes (after
// both bytes of a CR LF or LF CR). A run of line ends at p[0] may have
// begun before it: only its end is taken as a row start. NO_ROW_START when
// there is none.
uint32_t firstRowStart(const uint8_t* p, uint32_t n, uint32_t lStart, uint32_t lEnd,
                       bool bInQuotes) {
    bool bIn = bInQuotes != (quoteParity(p, lStart) != 0);
    bool bFirst = true; // the bytes from p[0] on are a run that may have begun before
    for (uint32_t i = 0; i < n;) {
        const uint8_t b = p[i];
        if (b == reading::QUOTE || bIn || !isLineEnd(b)) {
            if (b == reading::QUOTE)
                bIn = !bIn;
            bFirst = false;
            ++i;
            continue;
        }
        uint32_t j = i + 1;
        if (bFirst) {
            while (j < n && isLineEnd(p[j]))
                ++j;
            bFirst = false;
        } else if (j < n && p[j] == reading::pairOf(b)) {
            ++j;
        } else if (j == n) {
            return NO_ROW_START; // whether a pair follows is not known
        }
        if (j >= lStart)
            return j < lEnd ? j : NO_ROW_START;
        i = j;
    }
    return NO_ROW_START;
}

// The worker's stream reads past the chunk's bytes through the worker's own
// handle, and no further than MOST_CHUNKS_PAST chunks past its end.
struct ChunkScan {
    const ReadWorker* lpWorker;
    uint32_t lFarthest;
};

uint16_t readOwnBlock(TextStream& s, uint32_t* lpReadPos) {
    const auto& scan = *static_cast<const ChunkScan*>(s.hFsFile);
    const uint32_t lPos = tsBytePos(s);
    if (lPos > scan.lFarthest || rtStopping(*scan.lpWorker->lpPool))
        throw ChunkTooLong{};
    const uint32_t lLeft = s.lFileSize > lPos ? s.lFileSize - lPos : 0;
    const auto uwWanted = static_cast<uint16_t>(std::min(lLeft, TS_BUFSIZE));
    if (uwWanted != 0 &&
        (rtFaultArranged() || !rtReadAt(scan.lpWorker->hFile, lPos, s.buffer, uwWanted)))
        throw ChunkUnread{};
    *lpReadPos = lPos;
    return uwWanted;
}
// The worker's stream only reads on.
void noMove(TextStream&) {}
void noSeek(TextStream&, uint32_t) {}
const StreamIo kOwnHandleIo = {readOwnBlock, noMove, noSeek};

// The rows of a chunk as a worker scans them, kept here and put into its
// slot at the end: neighbouring slots share no cache line, but the scan
// keeps its counts in registers.
struct ChunkRows {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;

    uint16_t* const lpDeltas;
    uint16_t* const lpLastRoom; // the last entry a long distance may start at
    const uint32_t lChunkEnd;
    uint32_t lLastEnd; // where the last row with data ended (the guess at first)
    uint16_t* lpNext;  // the next entry
    uint32_t lMaxFields = 0;
    uint32_t lScanEnd = 0;
    bool bTooWide = false;

    ChunkRows(uint16_t* lpRoom, uint32_t lRoom, uint32_t lEnd, uint32_t lFrom)
        : lpDeltas(lpRoom), lpLastRoom(lpRoom + lRoom - 3), lChunkEnd(lEnd), lLastEnd(lFrom),
          lpNext(lpRoom) {}

    bool rowEnd(uint32_t lFields, uint32_t lNextPos) {
        if (!measure(lFields))
            return false;
        record(lNextPos - lLastEnd);
        lLastEnd = lNextPos;
        return goesOn(lNextPos);
    }
    bool rowPassedOver(uint32_t lFields, uint32_t lNextPos) {
        return measure(lFields) && goesOn(lNextPos);
    }
    void blanksDropped() {}

    // Only a row wider than those before can be too wide.
    bool measure(uint32_t lFields) {
        if (lFields > lMaxFields) [[unlikely]] {
            if (lFields > reading::MAX_FIELD_NUM) {
                bTooWide = true;
                return false;
            }
            lMaxFields = lFields;
        }
        return true;
    }
    bool goesOn(uint32_t lNextPos) {
        if (lNextPos < lChunkEnd)
            return true;
        lScanEnd = lNextPos;
        return false;
    }
    void record(uint32_t lDelta) {
        uint16_t* d = lpNext;
        if (d > lpLastRoom) [[unlikely]]
            throw ChunkTooMany{};
        if (lDelta < LONG_DELTA) [[likely]] {
            d[0] = static_cast<uint16_t>(lDelta);
            lpNext = d + 1;
        } else {
            d[0] = LONG_DELTA;
            d[1] = static_cast<uint16_t>(lDelta);
            d[2] = static_cast<uint16_t>(lDelta >> 16);
            lpNext = d + 3;
        }
    }
    void into(MapSlot& slot) const {
        slot.lMaxFields = lMaxFields;
        slot.lDeltas = static_cast<uint32_t>(lpNext - lpDeltas);
        slot.bTooWide = bTooWide;
        slot.lScanEnd = lScanEnd;
    }
};

uint32_t chunkStart(const MapRing& m, uint32_t c) {
    return c * m.lChunkBytes;
}
uint32_t chunkEnd(const MapRing& m, uint32_t c, uint32_t lSize) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{c + 1} * m.lChunkBytes, lSize));
}

reading::TokenState tokenizerAt(uint32_t lPos) {
    reading::TokenState tok;
    tok.reset();
    if (lPos != 0)
        tok.recordEnded();
    return tok;
}

// The quote parity after chunk c, which another thread works out at about
// the same time: a worker looks for a while before it sleeps on its event
// (each chunk waits for the one before, and a chain of wake-ups would hold
// up every round of chunks); the host's thread only waits. PARITY_UNKNOWN
// on a stop.
uint8_t parityAfter(ReadThreads& rt, uint32_t c, uint32_t lSpins) {
    MapRing& m = rt.map;
    const uint32_t lEntry = c % (2 * m.lSlots);
    const uint32_t lWanted = (c + 1) * 4;
    for (uint32_t spins = 0;; ++spins) {
        const uint32_t v = m.alParity[lEntry].load(std::memory_order_acquire);
        if ((v & ~3u) == lWanted)
            return static_cast<uint8_t>(v & 3);
        if (spins < lSpins) {
            _mm_pause();
        } else if (!rtWaitOr(rt, m.ahParity[lEntry])) {
            return PARITY_UNKNOWN;
        }
    }
}

// Chunk c, read through w's handle and stream: its quote parity passed on,
// its rows scanned. On a worker's thread, or on the host's, which does not
// spin.
void fillChunk(ReadThreads& rt, ReadWorker& w, MapSlot& slot, uint32_t c, uint32_t lSpins) {
    MapRing& m = rt.map;
    const uint32_t lSize = rt.lFileSize;
    const uint32_t lStart = chunkStart(m, c);
    const uint32_t lEnd = chunkEnd(m, c, lSize);
    const uint32_t lBack = std::min(MAP_LOOKBACK, lStart);
    slot.lChunk = c;
    uint8_t* const lpBuf = m.lpBufs + w.lIndex * m.lBufStride;
    const uint32_t lBufPos = lStart - lBack; // the file offset of lpBuf[0]
    const auto lReadTo = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{lEnd} + m.lTail, lSize));
    const uint32_t lBufBytes = lReadTo - lBufPos;
    slot.lTailBytes = 0;
    slot.cState = MAP_SCANNED;
    slot.bEof = false;
    slot.bTooWide = false;
    slot.lGuess = slot.lScanEnd = lEnd;
    slot.lMaxFields = slot.lDeltas = 0;
    const bool bRead = !rtFaultArranged() && rtReadAt(w.hFile, lBufPos, lpBuf, lBufBytes);

    // The parity chain: the quote parity after the chunk before, and after
    // this one for the chunk after. The chunk's own quotes are counted
    // before the wait, so that each link of the chain costs a look at the
    // parity before it and no more; so are the tail's, which the host's
    // thread corrects the parity with where it reads the chunk again.
    const uint32_t own = bRead ? quoteParity(lpBuf + lBack, lEnd - lStart) : 0;
    if (bRead) {
        slot.lTailBytes = lReadTo - lEnd;
        quoteBits(lpBuf + lBack + (lEnd - lStart), slot.lTailBytes, slot.lpTailQuotes);
    }
    const uint8_t entry = c > 0 ? parityAfter(rt, c - 1, lSpins) : 0;
    const uint8_t exit =
        !bRead || entry == PARITY_UNKNOWN ? PARITY_UNKNOWN : static_cast<uint8_t>(entry ^ own);
    const uint32_t lEntry = c % (2 * m.lSlots);
    m.alParity[lEntry].store((c + 1) * 4 + exit, std::memory_order_release);
    SetEvent(m.ahParity[lEntry]);
    if (!bRead) {
        slot.cState = MAP_FAILED;
        return;
    }
    if (entry == PARITY_UNKNOWN) {
        slot.cState = MAP_UNRECORDED;
        return;
    }

    uint32_t lGuess = 0;
    if (c > 0) {
        const bool bInQuotes = ((entry ^ m.lParityFix.load(std::memory_order_acquire)) & 1) != 0;
        const uint32_t at =
            firstRowStart(lpBuf, lBufBytes, lBack, lBack + lEnd - lStart, bInQuotes);
        if (at == NO_ROW_START) {
            slot.cState = MAP_NO_START;
            return;
        }
        lGuess = lBufPos + at;
    }
    slot.lGuess = lGuess;

    TextStream& ws = *w.lpStream;
    ChunkScan scan{&w, lEnd + MOST_CHUNKS_PAST * m.lChunkBytes};
    ws.hFsFile = &scan;
    tsLendBytes(ws, lpBuf, lBufBytes, lBufPos, lGuess, lReadTo == lSize, tokenizerAt(lGuess));
    reading::FieldStore none{};
    reading::Reader r{ws, none, rt.bComma};
    ChunkRows rows{slot.lpDeltas, m.lDeltaRoom, lEnd, lGuess};
    try {
        const bool bEof = reading::readRows(r, rows) == END_OF_FILE;
        rows.into(slot);
        if (bEof) {
            slot.bEof = true;
            slot.lScanEnd = tsBytePos(ws);
        }
    } catch (const ChunkUnread&) {
        slot.cState = MAP_FAILED;
    } catch (const ChunkTooLong&) {
        slot.cState = MAP_UNRECORDED;
    } catch (const ChunkTooMany&) {
        slot.cState = MAP_UNRECORDED;
    }
    ws.hFsFile = nullptr;
}

// A worker's part of the pass: chunk after chunk, until none is left or
// the host stops it.
void mapJob(ReadThreads& rt, uint32_t lWorker) {
    MapRing& m = rt.map;
    ReadWorker& w = rt.aWorker[lWorker];
    while (!rtStopping(rt)) {
        const uint32_t c = m.lNext.fetch_add(1, std::memory_order_relaxed);
        if (c >= m.lChunks)
            break;
        MapSlot& slot = m.aSlot[c % m.lSlots];
        if (!rtWaitOr(rt, slot.hFree))
            break;
        fillChunk(rt, w, slot, c, PARITY_SPINS);
        SetEvent(slot.hFull);
    }
}

// While the host's thread waits for chunk c, it fills the next chunk not
// yet taken itself, through the stream and handle of worker w, when that
// chunk's slot is one the host has already emptied (it is below c plus
// the ring's slots), so that the host never waits on its own slot. False
// when there is no such chunk. The slot's free event, which the host set
// when it emptied the slot, is taken as a worker takes it.
bool hostFills(ReadThreads& rt, ReadWorker& w, uint32_t c) {
    MapRing& m = rt.map;
    uint32_t k = m.lNext.load(std::memory_order_relaxed);
    do {
        if (k >= m.lChunks || k - c >= m.lSlots || rtStopping(rt))
            return false;
    } while (!m.lNext.compare_exchange_weak(k, k + 1, std::memory_order_relaxed));
    MapSlot& slot = m.aSlot[k % m.lSlots];
    const KeepLastError keep;
    WaitForSingleObject(slot.hFree, INFINITE);
    fillChunk(rt, w, slot, k, 0);
    SetEvent(slot.hFull);
    return true;
}

// Waits until chunk c's slot is full, filling chunks meanwhile where the
// host's thread has a worker's stream and handle of its own (lpOwn).
void waitForChunk(ReadThreads& rt, ReadWorker* lpOwn, uint32_t c) {
    MapSlot& slot = rt.map.aSlot[c % rt.map.lSlots];
    const KeepLastError keep;
    if (lpOwn) {
        while (WaitForSingleObject(slot.hFull, 0) != WAIT_OBJECT_0) {
            if (!hostFills(rt, *lpOwn, c)) {
                WaitForSingleObject(slot.hFull, INFINITE);
                return;
            }
        }
        return;
    }
    WaitForSingleObject(slot.hFull, INFINITE);
}

// The workers stop on every way out of the pass, a failing call's too.
class RunningPass {
  public:
    explicit RunningPass(ReadThreads& rt) : rt_(rt) {}
    ~RunningPass() { stop(); }
    RunningPass(const RunningPass&) = delete;
    RunningPass& operator=(const RunningPass&) = delete;
    void stop() {
        if (rt_.lBusy)
            rtStop(rt_);
    }

  private:
    ReadThreads& rt_;
};

// What the chunk's worker found, counted into rows as one thread counts
// the rows: each row with data where it ends, and a too wide row failing
// the call after the rows before it.
void takeChunk(FaeContext& ctx, RowStats& rows, const MapSlot& slot) {
    rows.lMaxFields = std::max(rows.lMaxFields, slot.lMaxFields);
    uint32_t lPos = slot.lGuess;
    const uint16_t* d = slot.lpDeltas;
    const uint16_t* const lpEnd = d + slot.lDeltas;
    while (d < lpEnd) {
        if (*d != LONG_DELTA) {
            lPos += *d++;
        } else {
            lPos += d[1] | static_cast<uint32_t>(d[2]) << 16;
            d += 3;
        }
        rows.rowWithText(lPos);
    }
    if (slot.bTooWide)
        failTooManyFields(ctx.stream.hFsFile);
}

// The host's stream at the row start lPos, read from the file: the bytes a
// thread read are its own.
void standAt(FaeContext& ctx, uint32_t lPos) {
    // At 0 the stream stands rewound, as the scan began.
    if (lPos != 0)
        tsSeekRowStart(ctx.stream, lPos);
}

// The rows from the row start lPos up to the first row start at or after
// lStopAt, read on the host's thread; answers where the reading stopped,
// and whether at the file's end.
uint32_t readOnHost(FaeContext& ctx, RowStats& rows, uint32_t lStopAt, bool& bEof) {
    ChunkRowStats chunk{rows, lStopAt};
    reading::Reader r = readerOf(ctx);
    int16_t status;
    while ((status = reading::readRows(r, chunk)) == END_OF_RECORD) {
        if (rows.entryDue())
            rows.indexRow();
        if (chunk.bStopped)
            break;
    }
    bEof = status == END_OF_FILE;
    return bEof ? tsBytePos(ctx.stream) : chunk.lStoppedAt;
}

// After the host read chunk c again up to lTrue: the quote parity the
// guesses after it take, so that lTrue is outside quotes.
void correctParity(MapRing& m, const MapSlot& slot, uint32_t c, uint32_t lChunkEnd,
                   uint32_t lTrue) {
    const uint32_t v = m.alParity[c % (2 * m.lSlots)].load(std::memory_order_acquire);
    const uint8_t exit = (v & ~3u) == (c + 1) * 4 ? static_cast<uint8_t>(v & 3) : PARITY_UNKNOWN;
    if (exit == PARITY_UNKNOWN || slot.cState == MAP_FAILED || lTrue < lChunkEnd ||
        lTrue - lChunkEnd > slot.lTailBytes)
        return;
    const uint32_t lTruth = bitParity(slot.lpTailQuotes, lTrue - lChunkEnd);
    m.lParityFix.store(exit ^ lTruth, std::memory_order_release);
}

// Events as a pass starts: every slot free, nothing filled, no parity.
void resetRing(MapRing& m) {
    for (uint32_t i = 0; i < m.lSlots; ++i) {
        ResetEvent(m.aSlot[i].hFull);
        SetEvent(m.aSlot[i].hFree);
    }
    for (uint32_t i = 0; i < 2 * m.lSlots; ++i)
        ResetEvent(m.ahParity[i]);
}

} // namespace

bool mapInChunks(FaeContext& ctx, RowStats& rows) {
    ReadThreads* lpRt = ctx.lpThreads;
    TextStream& s = ctx.stream;
    if (!lpRt || lpRt->lBusy || s.lFileSize == 0 || s.lFileSize != lpRt->lFileSize ||
        rtFaultArranged())
        return false;
    ReadThreads& rt = *lpRt;
    MapRing& m = rt.map;
    const uint32_t lSize = s.lFileSize;
    m.lChunks = static_cast<uint32_t>((uint64_t{lSize} + m.lChunkBytes - 1) / m.lChunkBytes);
    // The host's thread fills chunks too, through the last worker's stream
    // and handle: the pass's threads are as many as the pool's workers
    // (with one worker ready, the host's thread only takes what it fills).
    const uint32_t lReady = rtReady(rt, std::min(rt.lWorkers, m.lChunks + 1));
    if (lReady == 0)
        return false;
    const uint32_t n = lReady > 1 ? lReady - 1 : 1;
    ReadWorker* lpOwn = lReady > 1 ? &rt.aWorker[n] : nullptr;
    {
        const KeepLastError keep;
        m.lNext.store(0, std::memory_order_relaxed);
        m.lParityFix.store(0, std::memory_order_relaxed);
        resetRing(m);
        // The workers' streams, made here: the code page's state is the
        // host's thread's to read.
        for (uint32_t i = 0; i < lReady; ++i) {
            TextStream& ws = *rt.aWorker[i].lpStream;
            tsInit(ws, &kOwnHandleIo);
            ws.lFileSize = lSize;
            ws.lOpenState = TS_OPEN_READ;
        }
    }
    rtRun(rt, mapJob, n);
    RunningPass pass(rt);
    uint32_t lTrue = 0; // the first row start not yet counted
    bool bEof = false;
    for (uint32_t c = 0; c < m.lChunks && !bEof; ++c) {
        MapSlot& slot = m.aSlot[c % m.lSlots];
        waitForChunk(rt, lpOwn, c);
        const uint32_t lEnd = chunkEnd(m, c, lSize);
        // A worker that took a later chunk for the slot may have filled it
        // first (the one that took c had not yet waited for it): what it
        // holds is then read again here.
        const bool bMine = slot.lChunk == c;
        if (lTrue < lEnd) {
            if (bMine && slot.cState == MAP_FAILED) {
                // One thread reads the rest, its reads the host's own.
                pass.stop();
                standAt(ctx, lTrue);
                reading::Reader r = readerOf(ctx);
                while (reading::readRows(r, rows) == END_OF_RECORD)
                    rows.indexRow();
                return true;
            }
            if (bMine && slot.cState == MAP_SCANNED && slot.lGuess == lTrue) {
                takeChunk(ctx, rows, slot);
                lTrue = slot.lScanEnd;
                bEof = slot.bEof;
            } else {
                standAt(ctx, lTrue);
                lTrue = readOnHost(ctx, rows, lEnd, bEof);
                if (bMine)
                    correctParity(m, slot, c, lEnd, lTrue);
            }
        }
        const KeepLastError keep;
        SetEvent(slot.hFree);
    }
    pass.stop();
    if (!bEof && lTrue < lSize) {
        standAt(ctx, lTrue);
        reading::Reader r = readerOf(ctx);
        while (reading::readRows(r, rows) == END_OF_RECORD)
            rows.indexRow();
    }
    return true;
}
