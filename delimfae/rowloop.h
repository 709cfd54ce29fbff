// rowloop.h - the row loop of the reading core (readrules.h): fields, or
// whole rows, cut from the block scanner's masks and handed to a sink
// chosen at compile time; the general rules (tokenizer.h) take every field
// the masks do not follow.
//
// A sink is a class with
//   static constexpr bool kStoresText; // fields' text goes into fieldBuf
//   static constexpr bool kWholeRows;  // only each row's counts are wanted
// and, without kWholeRows,
//   void field(const char* lpText, uint32_t lLen);
//                              // the next field, lLen bytes; with
//                              // kStoresText its text stands zero-terminated
//                              // at lpText, the start of fieldBuf
//   bool rowEnd();             // the record ended; false stops the loop
// or, with kWholeRows,
//   bool row(uint32_t lFields, bool bText, uint32_t lNextPos);
//                              // a row of lFields fields, bText when one
//                              // of them holds text, lNextPos the offset of
//                              // the next row's first byte; false stops the
//                              // loop after it
// A sink never touches the stream; its calls may fail the running export
// (they unwind through the checks). A record index would be a whole-row
// sink that keeps lNextPos of every row with text.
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

#include "delimfae/blockscan.h"
#include "delimfae/context.h"
#include "delimfae/cpu.h"
#include "delimfae/fieldbuf.h"
#include "delimfae/readrules.h"
#include "delimfae/readswitches.h"
#include "delimfae/tokenizer.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace reading {

// The SSE2 loop goes into its caller; the AVX2 one, compiled for another
// processor, cannot.
namespace sse2 {
using Blocks = Sse2Blocks;
#define ROW_LOOP_INLINE [[gnu::always_inline]] inline
#include "delimfae/rowloop_body.h"
#undef ROW_LOOP_INLINE
} // namespace sse2

// The same loop on the AVX2 scanner: compiled for AVX2, run only where
// scannerUsesAvx2() allows it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt,bmi,pclmul"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,bmi,pclmul")
#endif
namespace avx2 {
struct Blocks {
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static RawMasks window(const uint8_t* p) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const auto eq = [&](uint8_t b) {
            return _mm256_cmpeq_epi8(
                x, _mm256_load_si256(reinterpret_cast<const __m256i*>(scanBytesOf(b))));
        };
        const auto bits = [](__m256i m) { return static_cast<uint32_t>(_mm256_movemask_epi8(m)); };
        const __m256i line = _mm256_or_si256(eq(CR), eq(LF));
        RawMasks m;
        m.line = bits(line);
        m.stop = bits(_mm256_or_si256(line, eq(kDelim)));
        m.quote = bits(eq(QUOTE));
        m.blank = kBlanks ? bits(eq(BLANK)) : 0;
        return m;
    }
    template <uint8_t kDelim> [[gnu::always_inline]] static uint32_t stopBits(const uint8_t* p) {
        return window<kDelim, false>(p).stop;
    }
    [[gnu::always_inline]] static uint32_t quoteBits(const uint8_t* p) {
        return window<TAB, false>(p).quote;
    }
    [[gnu::always_inline]] static uint32_t popcount(uint32_t x) {
        return static_cast<uint32_t>(__builtin_popcount(x));
    }
    // The quick bits of the window at p, which does not start the scan,
    // judged with the byte before it loaded and compared as well; prev is
    // not needed.
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static QuickBits quickBits(const uint8_t* p, uint32_t&) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        const auto lanes = [&](uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); };
        const auto bits = [](__m256i m) { return static_cast<uint32_t>(_mm256_movemask_epi8(m)); };
        const __m256i line =
            _mm256_or_si256(_mm256_cmpeq_epi8(x, lanes(CR)), _mm256_cmpeq_epi8(x, lanes(LF)));
        const __m256i stop = _mm256_or_si256(line, _mm256_cmpeq_epi8(x, lanes(kDelim)));
        const __m256i quote = _mm256_cmpeq_epi8(x, lanes(QUOTE));
        const __m256i prevStop = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(y, lanes(CR)), _mm256_cmpeq_epi8(y, lanes(LF))),
            _mm256_cmpeq_epi8(y, lanes(kDelim)));
        const __m256i prevQuote = _mm256_cmpeq_epi8(y, lanes(QUOTE));
        __m256i outside =
            _mm256_or_si256(line, _mm256_andnot_si256(_mm256_or_si256(stop, quote), prevQuote));
        if (kBlanks)
            outside = _mm256_or_si256(
                outside, _mm256_and_si256(_mm256_cmpeq_epi8(x, lanes(BLANK)), prevStop));
        return {bits(stop), bits(quote),
                bits(_mm256_andnot_si256(_mm256_or_si256(prevStop, prevQuote), quote)),
                bits(outside)};
    }
    // The quick bits of the first window of a scan, whose first byte starts
    // a field: the byte before it is not read.
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static QuickBits firstQuickBits(const uint8_t* p, uint32_t& prev) {
        return quickBitsOf(window<kDelim, kBlanks>(p), prev);
    }
    // prefixXor by a carry-less multiplication with all ones.
    [[gnu::always_inline]] static uint32_t quoteParity(uint32_t x) {
        const __m128i product =
            _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(x)), _mm_set1_epi32(-1), 0);
        return static_cast<uint32_t>(_mm_cvtsi128_si32(product));
    }
};
#define ROW_LOOP_INLINE
#include "delimfae/rowloop_body.h"
#undef ROW_LOOP_INLINE
} // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Reads from the stream's position on, handing fields or rows to the sink,
// until the sink stops at a row's end (END_OF_RECORD) or the file ends
// (END_OF_FILE).
// Whole rows are measured with AVX2 where it is available: there the wider
// blocks pay. Field by field the work lies in handing each field on, and
// the SSE2 loop, inlined into its caller, is as fast.
template <class Sink> int16_t readRows(FaeContext& ctx, Sink& sink) {
    const bool bComma = ctx.wDelimMode == 1;
    if (Sink::kWholeRows && scannerUsesAvx2())
        return bComma ? avx2::rowLoop<kCommaRules>(ctx, sink) : avx2::rowLoop<kTabRules>(ctx, sink);
    return bComma ? sse2::rowLoop<kCommaRules>(ctx, sink) : sse2::rowLoop<kTabRules>(ctx, sink);
}

// Passes over the row of names at the top of the file: the row the field
// map reads as names, by the tokenizer's rules.
void skipHeaderRow(FaeContext& ctx);

} // namespace reading
