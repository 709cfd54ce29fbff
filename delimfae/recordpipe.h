// recordpipe.h - the record pass pipelined on a reading thread
// (readthreads.h) while the host reads the file's records in turn.
//
// The worker runs a stream of its own on its own handle from where the
// host's stream stood, with the same refills of the same 32000-byte
// blocks, through the reading core's row loop and a span sink that stops
// after each record as the host's delivery does, so that it cuts every
// field exactly as the host's stream would. It puts each block and each
// field into a ring: a field the quick path cut as its span of the block,
// one the general rules cut with its text. The host's thread only copies
// each text into the field buffer, fills the FieldValue and calls the host
// back, keeping the record count, the progress and the record index as one
// thread does.
//
// Where one thread would read the file (the refill that starts the next
// block), the host's thread makes sure that the worker's read stands for
// it: the read succeeded and the file is the one it was (size and last
// write time) when the pipe started. Otherwise, and at any retrieval other
// than reading on, a field that would grow the field buffer, a field the
// host fails, the end of the file, a platform fault arranged and the
// file's close, the worker stops and the host's stream takes up the block
// and the place where the delivered fields leave it, as one thread would
// have it there, and one thread goes on: the refill that one thread makes
// there is the host's own, with its report.
#pragma once

#include <cstdint>

struct FaeContext;
struct Delivery;

// True when the record pass may go on the pipe: reading threads for the
// file, reading on from where the stream stands.
bool pipeMayRead(const FaeContext& ctx);
// Reads the next record with data as readRows with a Delivery reads it,
// from where the host's stream stands or the pipe has got to: its status,
// and where the stream stands after it in *lpPos.
int16_t pipeReadRecord(FaeContext& ctx, Delivery& delivery, uint32_t* lpPos);
// The worker runs ahead of the host.
bool pipeRunning(const FaeContext& ctx);
// The worker stops and the host's stream stands where the records
// delivered leave it, as one thread would have it. Nothing when the pipe
// does not run.
void pipeHandBack(FaeContext& ctx);
