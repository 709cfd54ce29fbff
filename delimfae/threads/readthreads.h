// readthreads.h - helper threads for the reading work of the field map
// (mapchunks.h) and of the record pass (recordpipe.h), on files large
// enough to gain, when the process may use more than one processor.
//
// What a host sees stays as it is with one thread: the callbacks, in the
// same order, with the same records, on the host's thread inside the
// export; the same results, reports and last-error values. The threads are
// made inside an export that needs them, never when the module is loaded,
// and joined when the file is closed (closeFileFAE, terminateFAE, abortFAE,
// an open while a file is open). A worker touches neither the current
// context, the error guard, the code-page state nor host code: it reads
// the file through a handle of its own and writes only the pool's rings,
// which the host's thread reads after waiting on an event. The pool and its
// rings are made at the open, of a size that does not depend on the file's.
//
// One thread reads where threads cannot gain or cannot be had: one
// processor, SEPATEXT_THREADS=1 in the environment (N: at most N workers),
// a file under the smallest size, a code page with lead bytes, the general
// rules forced, a platform fault arranged by a test, and a thread, an
// event, memory or a second handle on the file that cannot be had. The
// last fall back quietly: every platform call the threading makes on the
// host's thread keeps the last-error value as it was.
#pragma once

#include <cstdint>

struct FaeContext;
struct TextStream;

// Before lpszFile is opened for reading by the stream s (initialized, so
// that its code page's lead bytes are known): the most workers the passes
// over it may use, 0 for one thread. The open shares reading when this is
// not 0, so that the workers can have handles of their own.
uint32_t rtPlan(const TextStream& s, const char* lpszFile);
// Once the file is open and its size known: the pool for up to lWorkers,
// in ctx.lpThreads, or none when one thread is to read after all.
void rtCreate(FaeContext& ctx, uint32_t lWorkers);
// The file is being closed: the threads joined, their handles closed, the
// pool freed. Nothing when there is none.
void rtEnd(FaeContext& ctx);
