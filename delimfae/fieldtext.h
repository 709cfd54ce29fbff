// fieldtext.h - where the tokenizer puts a field's text: the context's
// field buffer (FieldText<true>), or nowhere when only the field's length
// matters (FieldText<false>, for the whole-file statistics).
#pragma once

#include "delimfae/context.h"
#include "delimfae/frame.h"
#include "delimfae/runscan.h"
#include "lib/ktsync/expbuff.h"
#include "lib/ktsync/jumperrs.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

constexpr int16_t LINE_FIELD_GROW = 1287;

// Zeroes the field buffer from len up to what earlier fields or chunk
// stores left nonzero (written: the end of this field's stores), so that
// the text of length len is followed by zeros.
inline void clearBehindText(FaeContext& ctx, uint32_t len, uint32_t written) {
    GrowBuffer& buf = ctx.fieldBuf;
    const uint32_t top = std::max(ctx.lFieldDirty, written);
    if (top > len && buf.lpData) {
        if (top - len <= GB_RESERVE) {
            // Every byte written lay at least the reserve before the end of
            // the capacity, so 16-byte stores up to top stay inside it.
            for (uint32_t off = len; off < top; off += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(buf.lpData + off), _mm_setzero_si128());
        } else {
            std::memset(buf.lpData + len, 0, std::min(top, buf.lCapacity) - len);
        }
    }
    ctx.lFieldDirty = len;
}

// The buffer is zero beyond the context's lFieldDirty. A field's text
// overwrites the start of what earlier fields left, and only the rest of
// that is cleared when the field is delivered, so the text is always
// followed by zeros without clearing the whole capacity.
template <bool kStore> class FieldText {
  public:
    static constexpr uint32_t CHUNK = 16;

    explicit FieldText(FaeContext& ctx) : ctx_(ctx), buf_(ctx.fieldBuf) {}
    ~FieldText() {
        if constexpr (kStore) {
            if (!buf_.lpData)
                ctx_.lFieldDirty = 0;
            else
                ctx_.lFieldDirty = std::max({ctx_.lFieldDirty, len_, written_});
        }
    }
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;

    uint32_t length() const { return len_; }
    // True when the text is the single byte b.
    bool isOnly(uint8_t b) const { return len_ == 1 && first_ == b; }

    // One character: its one or two bytes.
    void putChar(int32_t c) {
        if (len_ == 0)
            first_ = static_cast<uint8_t>(c > 0xFF ? c >> 8 : c);
        if constexpr (kStore) {
            if (len_ + GB_RESERVE > buf_.lCapacity)
                grow();
            if (c > 0xFF)
                buf_.lpData[len_++] = static_cast<char>(c >> 8);
            buf_.lpData[len_++] = static_cast<char>(c);
        } else {
            len_ += c > 0xFF ? 2 : 1;
        }
    }

    // A run of single-byte characters. Room is made as it would be one
    // character at a time: each byte's position plus the reserve must fit.
    void putRun(const uint8_t* src, uint32_t n) {
        if (n && len_ == 0)
            first_ = src[0];
        if constexpr (kStore) {
            while (n) {
                if (len_ + GB_RESERVE > buf_.lCapacity)
                    grow();
                const uint32_t k = std::min(n, buf_.lCapacity - GB_RESERVE - len_ + 1);
                std::memcpy(buf_.lpData + len_, src, k);
                len_ += k;
                src += k;
                n -= k;
            }
        } else {
            len_ += n;
        }
    }

    // Takes ordinary bytes from p, 16 at a time, while a whole chunk lies
    // before end and fits without growing the buffer. Each chunk is stored
    // before it is examined, so up to 15 bytes past the text may be written;
    // they count as dirty. Sets *lpStopped when a stop byte ends the run.
    const uint8_t* takeChunks(const uint8_t* p, const uint8_t* end, const StopBytes& stops,
                              bool* lpStopped) {
        *lpStopped = false;
        const uint8_t* const start = p;
        if constexpr (kStore) {
            if (!buf_.lpData || buf_.lCapacity < GB_RESERVE + CHUNK)
                return p;
            // A chunk at position m needs m + CHUNK - 1 + reserve <= capacity.
            const uint32_t lastStart = buf_.lCapacity - GB_RESERVE - (CHUNK - 1);
            char* const base = buf_.lpData;
            uint32_t len = len_;
            while (end - p >= static_cast<ptrdiff_t>(CHUNK) && len <= lastStart) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(base + len), x);
                written_ = std::max(written_, len + CHUNK);
                const unsigned mask = stops.match(x);
                if (mask) {
                    const unsigned n = static_cast<unsigned>(__builtin_ctz(mask));
                    len += n;
                    p += n;
                    *lpStopped = true;
                    break;
                }
                len += CHUNK;
                p += CHUNK;
            }
            len_ = len;
        } else {
            p = findAnyOf3(p, end, stops.ba, stops.bb, stops.bc);
            *lpStopped = true;
            len_ += static_cast<uint32_t>(p - start);
        }
        if (p != start && len_ == static_cast<uint32_t>(p - start))
            first_ = *start;
        return p;
    }

    // Clears what earlier fields and over-long chunks left behind the text.
    void terminate() {
        if constexpr (kStore) {
            clearBehindText(ctx_, len_, written_);
            written_ = 0;
        }
    }

  private:
    void grow() {
        const bool hadBlock = buf_.hBlock != nullptr;
        if (gbreserve(&buf_, len_)) {
            checkMemHandle(buf_.hBlock, &jumpGuard, kEngineModule, LINE_FIELD_GROW);
            if (!hadBlock) { // a block made anew is not cleared
                std::memset(buf_.lpData, 0, buf_.lCapacity);
                ctx_.lFieldDirty = 0;
                written_ = 0;
            }
        }
    }

    FaeContext& ctx_;
    GrowBuffer& buf_;
    uint32_t len_ = 0;
    uint32_t written_ = 0; // end of the bytes the chunks stored
    uint8_t first_ = 0;    // the text's first byte
};
