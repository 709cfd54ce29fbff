// recordpipe.h - the record pass pipelined on a reading thread
// (readthreads.h) while the host reads the file's records in turn.
//
// The worker runs a stream of its own on its own handle from where the
// host's stream stood, with the same refills of the same 32000-byte
// blocks, through the reading core's row loop and a span sink, so that it
// cuts every field exactly as the host's stream would. It puts each field
// into a ring of slots: a field the quick path cut as its span of its
// block, one the general rules cut with its text carried along. The host's
// thread copies each text into the field buffer, fills the FieldValue and
// calls the host back, keeping the record count, the progress and the
// record index as one thread does.
//
// The blocks after the first (the one the host's stream held) lie in a
// ring of places, where the host reads the spans in place: each block is
// read by a second worker ahead of the first where the pipe has one (at
// a guess of where the refill will start, which the first worker checks,
// reading the block itself where the guess missed), else by the worker at
// its refill. The worker's read stands for the refill one thread makes
// where it makes it (the field that crosses into the block) while the file
// is as it was when the pipe started (its size and last write time); a
// read that fails leaves the refill to the host's stream, with the report
// one thread makes. Otherwise, and at any retrieval other than reading on,
// a field that would grow the field buffer or that spans blocks, a field
// the host fails, the end of the file, a platform fault arranged and the
// file's close, the workers stop and the host's stream stands where the
// fields delivered leave it (with the bytes of its block), as one thread's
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
