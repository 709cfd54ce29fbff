// blockscan.h - the stop bytes of the stream's buffer as a bit mask, 32
// bytes at a time.
//
// The loop that cuts the fields of a row takes each field's end from the
// mask of the block it lies in: the lowest bit left, cleared once taken,
// instead of loading and comparing the bytes again for every field. Loads
// stay inside the buffer, and nothing at or past the limit (the stream's
// fast end) is ever answered.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t BLOCK_SCAN_SIZE = 32;

// The stop bytes are the delimiter and the line ends of a mode (one of
// them twice where there is no delimiter).
template <uint8_t kStopA, uint8_t kStopB, uint8_t kStopC> class BlockScanner {
  public:
    static constexpr ptrdiff_t BLOCK = BLOCK_SCAN_SIZE;
    static constexpr ptrdiff_t CHUNK = 16;

    // Stands at from, which must lie before limit; bufEnd is the end of
    // the buffer. The first block may reach past the limit (its bits from
    // the limit on are dropped) but not past the buffer; every later load
    // lies wholly before the limit, so the few bytes just before it are
    // left to the general rules.
    BlockScanner(const uint8_t* from, const uint8_t* limit, const uint8_t* bufEnd) : limit_(limit) {
        restartAt(from, bufEnd);
    }

    // Stands at from (before the limit) as if made anew there.
    void restartAt(const uint8_t* from, const uint8_t* bufEnd) {
        base_ = bufEnd - from >= BLOCK ? from : bufEnd - BLOCK;
        stopMask_ = stopBits(base_) & (~0u << (from - base_));
        const ptrdiff_t room = limit_ - base_;
        if (room < BLOCK)
            stopMask_ &= (1u << room) - 1;
    }

    // Passes over everything before from (at or after what was taken
    // last, and before the limit).
    void skipTo(const uint8_t* from, const uint8_t* bufEnd) {
        const auto off = static_cast<uint32_t>(from - base_);
        if (off < BLOCK)
            stopMask_ &= ~0u << off;
        else
            restartAt(from, bufEnd);
    }

    // The first stop byte (delimiter or line end) not yet taken, taken; null
    // when none is found.
    const uint8_t* takeStop() {
        while (stopMask_ == 0) {
            const uint8_t* const next = base_ + BLOCK;
            if (limit_ - next < BLOCK)
                return nullptr;
            base_ = next;
            stopMask_ = stopBits(next);
        }
        const uint8_t* const p = base_ + __builtin_ctz(stopMask_);
        stopMask_ &= stopMask_ - 1;
        return p;
    }

    // takeStop after passing over everything before from, which must not
    // lie before what was taken last.
    const uint8_t* takeStopFrom(const uint8_t* from) {
        const auto off = static_cast<uint32_t>(from - base_);
        if (off < BLOCK) {
            stopMask_ &= ~0u << off;
        } else {
            if (limit_ - from < BLOCK)
                return nullptr;
            base_ = from;
            stopMask_ = stopBits(from);
        }
        return takeStop();
    }

    // The first double quote at or after from, or null when none is found.
    // Searched 16 bytes at a time on its own: only quoted fields ask.
    const uint8_t* findQuote(const uint8_t* from) const {
        const __m128i q = _mm_set1_epi8('"');
        for (; limit_ - from >= CHUNK; from += CHUNK) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            if (const uint32_t m = bitsOf(_mm_cmpeq_epi8(x, q)))
                return from + __builtin_ctz(m);
        }
        return nullptr;
    }

  private:
    static uint32_t bitsOf(__m128i hit) { return static_cast<uint32_t>(_mm_movemask_epi8(hit)); }
    static uint32_t stopBits(__m128i x) {
        const __m128i a = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(kStopA)));
        const __m128i b = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(kStopB)));
        const __m128i c = _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(kStopC)));
        return bitsOf(_mm_or_si128(_mm_or_si128(a, b), c));
    }
    // Bit i set when p[i] is a stop byte, for the 32 bytes at p.
    static uint32_t stopBits(const uint8_t* p) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + CHUNK));
        return stopBits(lo) | stopBits(hi) << 16;
    }

    const uint8_t* const limit_;
    const uint8_t* base_ = nullptr; // the block's first byte
    uint32_t stopMask_ = 0;         // stop bytes of the block not yet taken or passed over
};
