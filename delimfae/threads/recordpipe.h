// recordpipe.h - the record pass pipelined on a reading thread
// (readthreads.h) while the host reads the file's records in turn.
//
// The worker runs a stream of its own on its own handle from where the
// host's stream stood, with the same refills of the same 32000-byte
// blocks, through the reading core's row loop and a span sink that stops
// after each record as the host's delivery does, so that it cuts every
// field exactly as the host's stream would. It puts each field into a ring
// of slots: a field the quick path cut as its span of its block, one the
// general rules cut with its text carried along. The host's thread copies
// each text into the field buffer, fills the FieldValue and calls the host
// back, keeping the record count, the progress and the record index as one
// thread does.
//
// The host's stream makes every refill one thread makes, where it makes
// it (the field that crosses into the next block): the same read through
// the same checks, so that a read that fails is the host's own, with the
// report one thread makes; its bytes hold the spans of the worker's fields
// in the block, taken only while the file is as it was when the pipe
// started (its size and last write time). Otherwise, and at any retrieval
// other than reading on, a field that would grow the field buffer or that
// spans blocks, a field the host fails, the end of the file, a platform
// fault arranged and the file's close, the worker stops and the host's
// stream stands where the fields delivered leave it, as one thread's
// stands there, and one thread goes on.
#pragma once

#include "delimfae/context.h"
#include "delimfae/threads/readpool.h"

#include <cstdint>

struct Delivery;

// True when the record pass may go on the pipe: reading threads for the
// file, reading on from where the stream stands.
bool pipeMayRead(const FaeContext& ctx);
// Reads the next record with data as readRows with a Delivery reads it,
// from where the host's stream stands or the pipe has got to: its status,
// and where the stream stands after it in *lpPos.
int16_t pipeReadRecord(FaeContext& ctx, Delivery& delivery, uint32_t* lpPos);
// The worker runs ahead of the host. Inline: the record reader asks on
// every call.
inline bool pipeRunning(const FaeContext& ctx) {
    return ctx.lpThreads && ctx.lpThreads->pipe.bRunning;
}
// The worker stops and the host's stream stands where the records
// delivered leave it, as one thread would have it. Nothing when the pipe
// does not run.
void pipeHandBack(FaeContext& ctx);
