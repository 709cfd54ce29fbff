// readpool.h - the reading threads' pool (readthreads.h): the workers with
// their threads, events and file handles, the job they run, and the rings
// of the field map (mapring.h) and of the record pass (pipering.h), all in
// one memory block made at the open. Only the threading's own files
// include this.
#pragma once

#include "delimfae/readswitches.h"
#include "delimfae/threads/mapring.h"
#include "delimfae/threads/pipering.h"
#include "lib/ktio/fsfile.h"
#include "lib/ktutil/ktmemw32.h"
#include "platform/win32.h"

#include <atomic>
#include <cstdint>

struct TextStream;
struct ReadThreads;

// At most this many workers (a 32-bit process's processors).
inline constexpr uint32_t RT_MAX_WORKERS = 32;

// What a worker runs: its part of the pass in hand, until the pass ends or
// the host stops it.
using ReadJob = void (*)(ReadThreads& rt, uint32_t lWorker);

struct ReadWorker {
    ReadThreads* lpPool;
    uint32_t lIndex;
    HANDLE hThread;       // null until created
    HANDLE hGo;           // auto-reset: a job, or the end, is waiting
    HANDLE hDone;         // auto-reset: the job has ended
    HANDLE hFile;         // the worker's own handle on the file; INVALID_HANDLE_VALUE until opened
    TextStream* lpStream; // the worker's stream (the pool's memory)
};

struct ReadThreads {
    MemHandle hSelf;
    reading::ThreadSizes sizes; // as they were when the pool was made
    uint32_t lWorkers;          // the most workers a pass may use
    uint32_t lReady;            // workers with a thread, events and a file handle, from 0 on
    uint32_t lFileSize;
    bool bComma;
    FsStamp stamp; // the host's open file: what a worker's handle must name too
    char szFile[FS_NAME_SIZE];

    HANDLE hStop;                // manual reset: the job is to stop
    std::atomic<uint32_t> lStop; // nonzero once the job is to stop
    ReadJob lpfnJob;
    uint32_t lBusy; // workers running the job (0: none)
    bool bExit;     // the workers are to end

    ReadWorker aWorker[RT_MAX_WORKERS];
    MapRing map;
    PipeRing pipe;
};

// Workers 0 to n - 1 ready to run a job: threads, events and file handles
// made where missing, on the host's thread, the last error kept. Answers
// how many are ready (fewer where something could not be had).
uint32_t rtReady(ReadThreads& rt, uint32_t n);
// Starts job on workers 0 to n - 1, which rtReady made ready.
void rtRun(ReadThreads& rt, ReadJob job, uint32_t n);
// Waits until the workers of the job have ended it.
void rtWait(ReadThreads& rt);
// Tells the workers of the job to stop, and waits until they have.
void rtStop(ReadThreads& rt);
// True once the job is to stop (workers look at it between their steps).
inline bool rtStopping(const ReadThreads& rt) {
    return rt.lStop.load(std::memory_order_acquire) != 0;
}
// Waits, on a worker's thread, for h or the stop; false for the stop.
bool rtWaitOr(ReadThreads& rt, HANDLE h);

// Reads n bytes at lPos through a worker's own handle; false when the
// read fails or falls short. Worker's thread.
bool rtReadAt(HANDLE hFile, uint32_t lPos, void* lpBuf, uint32_t n);

// True while a test has arranged a platform fault that threads could take
// (every kind except thread and event creation, which the threading itself
// tries): the passes then keep to one thread, so that the faulted calls
// are the ones one thread makes.
bool rtFaultArranged();
