// readthreads.cpp - the reading threads: whether a file gets them, the pool
// with its rings in one block, the workers' threads, events and handles,
// the jobs they run, and their end.
#include "delimfae/threads/readthreads.h"

#include "delimfae/context.h"
#include "delimfae/keeplasterror.h"
#include "delimfae/reading/switches.h"
#include "delimfae/threads/readpool.h"
#include "platform/environment.h"
#include "platform/processors.h"
#include "platform/testhooks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The ring slots of the field map: two for each worker.
constexpr uint32_t MAP_SLOTS_PER_WORKER = 2;
constexpr uint32_t ALIGN = 64;
constexpr uint32_t PAGE = 4096;

uint32_t alignUp(uint32_t n) {
    return (n + ALIGN - 1) / ALIGN * ALIGN;
}

// The parts of the pool's block, as offsets from its aligned start.
struct Layout {
    uint32_t lStreams;
    uint32_t lMapSlots, lMapParity, lMapEvents, lMapBytes, lMapBufs;
    uint32_t lPipeSlots, lPipeEvents, lPipeCarry, lPipeBlocks;
    uint32_t lTotal;
};

// A map thread's buffer: a chunk with its lookback and its tail.
uint64_t mapBufBytes(const reading::ThreadSizes& z) {
    return uint64_t{MAP_LOOKBACK} + z.lChunkBytes + z.lChunkTail + 16;
}
// The map buffers' distance, whole pages.
uint32_t mapBufStride(const reading::ThreadSizes& z) {
    return static_cast<uint32_t>((mapBufBytes(z) + PAGE - 1) / PAGE * PAGE);
}
// A map slot's bits of the quotes past its chunk's end.
uint32_t tailQuoteBytes(const reading::ThreadSizes& z) {
    return (z.lChunkTail + 31) / 32 * 4;
}
// Rows with data of a chunk, each at least two bytes (its text and its
// line end) but the last of the file, with room for long distances.
uint32_t deltaRoom(const reading::ThreadSizes& z) {
    return z.lChunkBytes / 2 + 64;
}

// The worker writes the words of a record pass slot a line at a time: a
// cache line of them, or a quarter in a slot smaller than that.
uint32_t lineWords(const reading::ThreadSizes& z) {
    return z.lSlotWords < 32 ? 8 : 32;
}
// The words a record pass slot holds: whole lines.
uint32_t slotLines(const reading::ThreadSizes& z) {
    return (z.lSlotWords + lineWords(z) - 1) / lineWords(z) * lineWords(z);
}
// Its room: those, the rest of an event that began in the last line and
// the words that end the events, in whole cache lines.
uint32_t slotWords(const reading::ThreadSizes& z) {
    return (slotLines(z) + PIPE_MOST_WORDS + PIPE_END_WORDS + 31) / 32 * 32;
}

// A place of the record pass's blocks.
uint32_t blockStride() {
    return alignUp(TS_BUFSIZE + PIPE_BLOCK_SLACK + 16);
}

// False when the sizes would not fit a block.
bool layOut(const reading::ThreadSizes& z, uint32_t lWorkers, Layout& l) {
    const uint64_t lMapSlots = uint64_t{MAP_SLOTS_PER_WORKER} * lWorkers;
    uint64_t at = alignUp(sizeof(ReadThreads));
    const auto take = [&](uint64_t n) {
        const uint64_t here = at;
        at = (at + n + ALIGN - 1) / ALIGN * ALIGN;
        return static_cast<uint32_t>(here);
    };
    l.lStreams = take(uint64_t{sizeof(TextStream)} * lWorkers);
    l.lMapSlots = take(sizeof(MapSlot) * lMapSlots);
    l.lMapParity = take(sizeof(std::atomic<uint32_t>) * 2 * lMapSlots);
    l.lMapEvents = take(sizeof(HANDLE) * 2 * lMapSlots);
    l.lMapBytes = take(lMapSlots * (tailQuoteBytes(z) + uint64_t{deltaRoom(z)} * 2 + 2 * ALIGN));
    // Each map buffer's chunk starts a page, as the chunk starts one in the
    // file: the system's copy into a place a few bytes past its source's
    // place in a page is slow (each load waits on a store just made a page
    // away), and a chunk is read from a page's last bytes on.
    at = (at + MAP_LOOKBACK + PAGE - 1) / PAGE * PAGE - MAP_LOOKBACK;
    l.lMapBufs = take(uint64_t{lWorkers} * mapBufStride(z));
    l.lPipeSlots = take(sizeof(PipeSlot) * uint64_t{z.lSlots});
    l.lPipeEvents = take(uint64_t{z.lSlots} * slotWords(z) * sizeof(uint16_t));
    l.lPipeCarry = take(uint64_t{z.lSlots} * alignUp(TS_BUFSIZE + 16));
    l.lPipeBlocks = take(uint64_t{PIPE_BLOCKS} * blockStride());
    l.lTotal = static_cast<uint32_t>(at);
    return at + PAGE < 0x7FFFFFF0u;
}

// Sets the rings' pointers into the block.
void placeRings(ReadThreads& rt, uint8_t* base, const Layout& l) {
    const reading::ThreadSizes& z = rt.sizes;
    for (uint32_t i = 0; i < rt.lWorkers; ++i)
        rt.aWorker[i].lpStream = reinterpret_cast<TextStream*>(base + l.lStreams) + i;
    MapRing& m = rt.map;
    m.lSlots = MAP_SLOTS_PER_WORKER * rt.lWorkers;
    m.lChunkBytes = z.lChunkBytes;
    m.lTail = z.lChunkTail;
    m.lDeltaRoom = deltaRoom(z);
    m.aSlot = reinterpret_cast<MapSlot*>(base + l.lMapSlots);
    m.alParity = reinterpret_cast<std::atomic<uint32_t>*>(base + l.lMapParity);
    for (uint32_t i = 0; i < 2 * m.lSlots; ++i)
        new (m.alParity + i) std::atomic<uint32_t>(0);
    m.ahParity = reinterpret_cast<HANDLE*>(base + l.lMapEvents);
    m.lpBufs = base + l.lMapBufs;
    m.lBufStride = mapBufStride(z);
    uint8_t* bytes = base + l.lMapBytes;
    for (uint32_t i = 0; i < m.lSlots; ++i) {
        MapSlot& slot = m.aSlot[i];
        slot.lpTailQuotes = reinterpret_cast<uint32_t*>(bytes);
        bytes += alignUp(tailQuoteBytes(z));
        slot.lpDeltas = reinterpret_cast<uint16_t*>(bytes);
        bytes += alignUp(m.lDeltaRoom * 2);
    }
    PipeRing& p = rt.pipe;
    p.lSlots = z.lSlots;
    p.lSlotWords = slotLines(z);
    p.lLineWords = lineWords(z);
    p.lCarryBytes = alignUp(TS_BUFSIZE + 16);
    p.aSlot = reinterpret_cast<PipeSlot*>(base + l.lPipeSlots);
    p.lBlockStride = blockStride();
    p.lpBlocks = base + l.lPipeBlocks;
    for (uint32_t i = 0; i < p.lSlots; ++i) {
        p.aSlot[i].lpWords =
            reinterpret_cast<uint16_t*>(base + l.lPipeEvents) + uint64_t{i} * slotWords(z);
        p.aSlot[i].lpCarry = base + l.lPipeCarry + uint64_t{i} * p.lCarryBytes;
    }
}

// Calls f on every event handle of the rings, the stop's first.
template <class F> void forEachRingEvent(ReadThreads& rt, F f) {
    f(rt.hStop);
    f(rt.pipe.hEnded);
    for (uint32_t i = 0; i < rt.map.lSlots; ++i) {
        f(rt.map.aSlot[i].hFree);
        f(rt.map.aSlot[i].hFull);
    }
    for (uint32_t i = 0; i < 2 * rt.map.lSlots; ++i)
        f(rt.map.ahParity[i]);
    for (uint32_t i = 0; i < rt.pipe.lSlots; ++i) {
        f(rt.pipe.aSlot[i].hEmpty);
        f(rt.pipe.aSlot[i].hFull);
    }
    for (uint32_t i = 0; i < PIPE_BLOCKS; ++i) {
        f(rt.pipe.ahBlockFree[i]);
        f(rt.pipe.ahBlockRead[i]);
    }
}

void closeRingEvents(ReadThreads& rt) {
    forEachRingEvent(rt, [](HANDLE& h) {
        if (h)
            CloseHandle(h);
        h = nullptr;
    });
}

// Every event of the rings; false (and none kept) when one cannot be had.
// The first two (the stop, the pipe's end) are manual-reset events, the
// rings' auto-reset.
bool makeRingEvents(ReadThreads& rt) {
    bool bMade = true;
    uint32_t n = 0;
    forEachRingEvent(rt, [&](HANDLE& h) {
        if (bMade && !(h = CreateEventA(nullptr, n < 2 ? TRUE : FALSE, FALSE, nullptr)))
            bMade = false;
        ++n;
    });
    if (!bMade)
        closeRingEvents(rt);
    return bMade;
}

DWORD WINAPI workerMain(LPVOID lpParam) {
    ReadWorker& w = *static_cast<ReadWorker*>(lpParam);
    ReadThreads& rt = *w.lpPool;
    for (;;) {
        WaitForSingleObject(w.hGo, INFINITE);
        if (rt.bExit)
            return 0;
        rt.lpfnJob(rt, w.lIndex);
        SetEvent(w.hDone);
    }
}

// A handle of the worker's own on the pool's file, which must be the file
// the host has open; INVALID_HANDLE_VALUE when none can be had.
HANDLE openOwnHandle(const ReadThreads& rt) {
    const HANDLE h = CreateFileA(rt.szFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    BY_HANDLE_FILE_INFORMATION info;
    const bool bSame =
        GetFileInformationByHandle(h, &info) != 0 &&
        info.dwVolumeSerialNumber == rt.stamp.lVolume &&
        info.nFileIndexHigh == rt.stamp.lIndexHigh && info.nFileIndexLow == rt.stamp.lIndexLow &&
        info.nFileSizeHigh == rt.stamp.lSizeHigh && info.nFileSizeLow == rt.stamp.lSizeLow;
    if (!bSame) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// Makes worker i ready; false when a part of it cannot be had (what was
// made is kept for rtEnd).
bool makeReady(ReadThreads& rt, uint32_t i) {
    ReadWorker& w = rt.aWorker[i];
    w.lpPool = &rt;
    w.lIndex = i;
    if (w.hFile == INVALID_HANDLE_VALUE && (w.hFile = openOwnHandle(rt)) == INVALID_HANDLE_VALUE)
        return false;
    if (!w.hGo && !(w.hGo = CreateEventA(nullptr, FALSE, FALSE, nullptr)))
        return false;
    if (!w.hDone && !(w.hDone = CreateEventA(nullptr, FALSE, FALSE, nullptr)))
        return false;
    if (!w.hThread && !(w.hThread = CreateThread(nullptr, 0, workerMain, &w, 0, nullptr)))
        return false;
    return true;
}

bool faultOfThreads(int op) {
    return op == PLATFORM_FAULT_THREAD || op == PLATFORM_FAULT_EVENT;
}

// The file's size, looked at through a handle that neither reads nor
// takes a share of the file; 0 when it cannot be had.
uint64_t sizeByName(const char* lpszFile) {
    const HANDLE h =
        CreateFileA(lpszFile, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    uint64_t size = 0;
    if (GetFileInformationByHandle(h, &info))
        size = uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
    CloseHandle(h);
    return size;
}

constexpr const char* THREADS_VARIABLE = "SEPATEXT_THREADS";
// Workers unless SEPATEXT_THREADS asks for more: past eight the field map's
// chunks wait on the memory their reads go through rather than on
// processors (measured on 15), and each worker costs its memory.
constexpr uint32_t MOST_WORKERS_UNASKED = 8;
constexpr uint64_t FILE_LIMIT = 0xFFFFFFFFull; // larger files are refused at the open

} // namespace

bool rtFaultArranged() {
    for (int op = 0; op < PLATFORM_FAULT_COUNT; ++op) {
        if (!faultOfThreads(op) && platformTestFaultArmed(static_cast<PlatformFaultOp>(op)))
            return true;
    }
    return false;
}

uint32_t rtPlan(const TextStream& s, const char* lpszFile) {
    const reading::ThreadSizes& z = reading::g_threadSizes;
    if (!lpszFile || reading::generalRulesOnly() || tsHasLeadBytes(s) || rtFaultArranged())
        return 0;
    const KeepLastError keep;
    uint32_t lMost = MOST_WORKERS_UNASKED;
    uint32_t lSet = 0;
    if (platformEnvironmentNumber(THREADS_VARIABLE, &lSet))
        lMost = std::min(RT_MAX_WORKERS, lSet);
    if (lMost <= 1)
        return 0;
    if (z.lForcedWorkers != 0)
        return std::min(lMost, z.lForcedWorkers);
    const uint32_t lProcessors = platformProcessorCount();
    if (lProcessors <= 1)
        return 0;
    const uint64_t size = sizeByName(lpszFile);
    if (size < z.lMinFileBytes || size > FILE_LIMIT)
        return 0;
    // No more workers than chunks.
    const uint64_t chunks = (size + z.lChunkBytes - 1) / z.lChunkBytes;
    return static_cast<uint32_t>(std::min<uint64_t>({lMost, lProcessors, chunks}));
}

void rtCreate(FaeContext& ctx, uint32_t lWorkers) {
    const reading::ThreadSizes& z = reading::g_threadSizes;
    const TextStream& s = ctx.stream;
    if (lWorkers < 1 || !s.hFsFile || s.lFileSize < z.lMinFileBytes)
        return;
    const KeepLastError keep;
    FsStamp stamp;
    if (fsgetstamp(static_cast<MemHandle>(s.hFsFile), &stamp) != 0)
        return;
    Layout l;
    if (!layOut(z, lWorkers, l))
        return;
    const MemHandle h = memnew(static_cast<int32_t>(l.lTotal + PAGE));
    if (!h)
        return;
    auto* raw = static_cast<uint8_t*>(memlock(h));
    if (!raw) {
        memfree(h);
        return;
    }
    uint8_t* base = raw + (PAGE - reinterpret_cast<uintptr_t>(raw) % PAGE) % PAGE;
    // Only the records are cleared: the rings' bytes are written before
    // they are read, and pages no pass uses are never touched.
    std::memset(base, 0, l.lStreams);
    std::memset(base + l.lMapSlots, 0, l.lMapBytes - l.lMapSlots);
    std::memset(base + l.lPipeSlots, 0, l.lPipeEvents - l.lPipeSlots);
    auto* rt = new (base) ReadThreads{};
    rt->hSelf = h;
    rt->sizes = z;
    rt->lWorkers = lWorkers;
    rt->lFileSize = s.lFileSize;
    rt->bComma = ctx.wDelimMode == 1;
    rt->stamp = stamp;
    const auto* lpFile = static_cast<const FsFile*>(memlock(static_cast<MemHandle>(s.hFsFile)));
    if (lpFile) {
        std::memcpy(rt->szFile, lpFile->szFileName, sizeof rt->szFile);
        memunlock(static_cast<MemHandle>(s.hFsFile));
    }
    for (ReadWorker& w : rt->aWorker)
        w.hFile = INVALID_HANDLE_VALUE;
    placeRings(*rt, base, l);
    gbinit(&rt->pipe.fieldBuf, static_cast<int32_t>(FIELD_BUF_SIZE));
    if (!lpFile || !rt->pipe.fieldBuf.lpData || !makeRingEvents(*rt)) {
        gbrelease(&rt->pipe.fieldBuf);
        rt->~ReadThreads();
        memunlock(h);
        memfree(h);
        return;
    }
    std::memset(rt->pipe.fieldBuf.lpData, 0, rt->pipe.fieldBuf.lCapacity);
    ctx.lpThreads = rt;
}

void rtEnd(FaeContext& ctx) {
    ReadThreads* rt = ctx.lpThreads;
    if (!rt)
        return;
    ctx.lpThreads = nullptr;
    const KeepLastError keep;
    if (rt->lBusy)
        rtStop(*rt);
    rt->bExit = true;
    HANDLE ahThreads[RT_MAX_WORKERS];
    uint32_t n = 0;
    for (ReadWorker& w : rt->aWorker) {
        if (w.hThread) {
            SetEvent(w.hGo);
            ahThreads[n++] = w.hThread;
        }
    }
    if (n)
        WaitForMultipleObjects(n, ahThreads, TRUE, INFINITE);
    for (ReadWorker& w : rt->aWorker) {
        for (HANDLE* lp : {&w.hThread, &w.hGo, &w.hDone}) {
            if (*lp)
                CloseHandle(*lp);
        }
        if (w.hFile != INVALID_HANDLE_VALUE)
            CloseHandle(w.hFile);
    }
    closeRingEvents(*rt);
    gbrelease(&rt->pipe.fieldBuf);
    const MemHandle h = rt->hSelf;
    rt->~ReadThreads();
    memunlock(h);
    memfree(h);
}

uint32_t rtReady(ReadThreads& rt, uint32_t n) {
    const KeepLastError keep;
    n = std::min(n, rt.lWorkers);
    while (rt.lReady < n && makeReady(rt, rt.lReady))
        ++rt.lReady;
    return std::min(n, rt.lReady);
}

void rtRun(ReadThreads& rt, ReadJob job, uint32_t n) {
    const KeepLastError keep;
    rt.lpfnJob = job;
    rt.lStop.store(0, std::memory_order_release);
    ResetEvent(rt.hStop);
    rt.lBusy = n;
    for (uint32_t i = 0; i < n; ++i)
        SetEvent(rt.aWorker[i].hGo);
}

void rtWait(ReadThreads& rt) {
    if (rt.lBusy == 0)
        return;
    const KeepLastError keep;
    HANDLE ahDone[RT_MAX_WORKERS];
    for (uint32_t i = 0; i < rt.lBusy; ++i)
        ahDone[i] = rt.aWorker[i].hDone;
    WaitForMultipleObjects(rt.lBusy, ahDone, TRUE, INFINITE);
    rt.lBusy = 0;
}

void rtStop(ReadThreads& rt) {
    {
        const KeepLastError keep;
        rt.lStop.store(1, std::memory_order_release);
        SetEvent(rt.hStop);
    }
    rtWait(rt);
}

bool rtWaitOr(ReadThreads& rt, HANDLE h) {
    const HANDLE ah[2] = {h, rt.hStop};
    return WaitForMultipleObjects(2, ah, FALSE, INFINITE) == WAIT_OBJECT_0;
}

bool rtReadAt(HANDLE hFile, uint32_t lPos, void* lpBuf, uint32_t n) {
    LONG lHigh = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD dwLow = SetFilePointer(hFile, static_cast<LONG>(lPos), &lHigh, FILE_BEGIN);
    if (dwLow == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return false;
    auto* p = static_cast<uint8_t*>(lpBuf);
    while (n) {
        DWORD dwGot = 0;
        if (!ReadFile(hFile, p, n, &dwGot, nullptr) || dwGot == 0)
            return false;
        p += dwGot;
        n -= dwGot;
    }
    return true;
}
