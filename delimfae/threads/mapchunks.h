// mapchunks.h - the field map's whole-file scan on the reading threads
// (readthreads.h).
//
// The file is cut into chunks of a fixed size. The threads of the pass take
// the chunks in order from a counter into a ring of two slots per worker of
// the pool: the workers, and the host's thread while the chunk it waits for
// is not yet there, through the stream and handle of the pool's last worker.
// Each reads its chunk (and a little past its end) through its own handle
// into a buffer of its own, counts its quotes, takes its first row start
// from the quote parity of the chunks before it (every quote counted, as if
// each opened or closed a quoted part), and scans its rows with the reading
// core's whole-row loop up to the first row start at or after the chunk's
// end, noting the rows with data, the widest row, where each row with data
// ends and a row too wide to number. The host's thread takes the chunks in
// file order and accepts one only where its scan began exactly where the
// chunks before it ended; it counts what the chunk found into the statistics
// row by row, as one thread counts them: the record index is fed in row
// order and a row too wide fails the call at its place. A chunk that began
// elsewhere (a quote the parity misjudged: one that stands inside an
// unquoted field) is read again on the host's thread from the true start,
// and the parity of the guesses that follow is corrected (the slot keeps the
// quotes read past the chunk's end for that). A worker's read that fails or
// falls short only marks its chunk: the host's thread reads on from the last
// row start it accepted, alone, so that the failing read is its own and
// fails the call with the report one thread makes.
#pragma once

struct FaeContext;
struct RowStats;

// Counts every row of the open file into rows, from the top, as the
// one-thread scan does, with the context's reading threads. False, with
// nothing read or counted, where it must run on one thread.
bool mapInChunks(FaeContext& ctx, RowStats& rows);
