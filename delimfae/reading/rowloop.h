// rowloop.h - the row loop of the reading core (readrules.h): fields, or
// whole rows, cut from the block scanner's masks and handed to a sink
// chosen at compile time (sinks.h); the general rules (tokenizer.h) take
// every field the masks do not follow.
//
// The hand-over: the quick path stops at the first byte of a field (for a
// whole-row sink, of a row) with the stream exactly as if the general
// rules had cut everything before it; the general rules cut that field
// (row), and the quick path takes up again after it. A field goes to the
// general rules when the stream's code page has lead bytes, when it holds
// an odd byte (blockscan.h), when its end does not lie in a window wholly
// before the stream's fast end (the end of a buffer, the end of the file),
// or when its text would grow the field buffer.
#pragma once

#include "delimfae/reading/blockscan.h"
#include "delimfae/reading/cpu.h"
#include "delimfae/reading/fieldstore.h"
#include "delimfae/reading/reader.h"
#include "delimfae/reading/sinks.h"
#include "delimfae/reading/switches.h"
#include "delimfae/reading/tokenizer.h"

#include <cstdint>

// The tests of the core watch the quick path through this: it is given the
// stream and each field end quickFields takes and each line end quickRows
// takes, as they are taken. Nothing elsewhere.
#ifndef READING_TRACE_QUICK
#define READING_TRACE_QUICK(s, p) ((void)0)
#endif

namespace reading {

// The SSE2 loop goes into its caller; the AVX2 one, compiled for another
// processor, cannot.
namespace sse2 {
#define ROW_LOOP_INLINE [[gnu::always_inline]] inline
#include "delimfae/reading/rowloop_body.h"
#undef ROW_LOOP_INLINE
} // namespace sse2

READING_AVX2_BEGIN
namespace avx2 {
#define ROW_LOOP_INLINE
#include "delimfae/reading/rowloop_body.h"
#undef ROW_LOOP_INLINE
} // namespace avx2
READING_AVX2_END

// Whole rows, and the fields of a span sink (which only notes where each
// field lies), are cut with AVX2 where it is available: there the wider
// blocks pay. Field by field into a sink that stores the texts the work
// lies in handing each field on, and the SSE2 loop, inlined into its
// caller, is as fast.
template <class Sink> inline constexpr bool kWideScan = Sink::kWholeRows || takesRawSpans<Sink>;

// Reads from the stream's position on, handing fields or rows to the sink,
// until the sink stops at a row's end (END_OF_RECORD) or the file ends
// (END_OF_FILE).
template <class Sink>
requires RowLoopSink<Sink> int16_t readRows(Reader& r, Sink& sink) {
    if constexpr (kWideScan<Sink>) {
        if (scannerUsesAvx2())
            return r.bComma ? avx2::rowLoop<kCommaRules, false>(r, sink, 0)
                            : avx2::rowLoop<kTabRules, false>(r, sink, 0);
    }
    return r.bComma ? sse2::rowLoop<kCommaRules, false>(r, sink, 0)
                    : sse2::rowLoop<kTabRules, false>(r, sink, 0);
}

// The same from the start of a field inside a row (the stream standing
// after the delimiter of the field before), whose fields so far held text
// when bRowHasText: what a reading that stopped after that field, or was
// taken over there, goes on with.
template <class Sink>
requires RowLoopSink<Sink> int16_t readRowsOn(Reader& r, Sink& sink, bool bRowHasText) {
    const uint32_t rowText = bRowHasText ? 1 : 0;
    if constexpr (kWideScan<Sink>) {
        if (scannerUsesAvx2())
            return r.bComma ? avx2::rowLoop<kCommaRules, true>(r, sink, rowText)
                            : avx2::rowLoop<kTabRules, true>(r, sink, rowText);
    }
    return r.bComma ? sse2::rowLoop<kCommaRules, true>(r, sink, rowText)
                    : sse2::rowLoop<kTabRules, true>(r, sink, rowText);
}

} // namespace reading
