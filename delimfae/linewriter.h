// linewriter.h - putting the columns of one written line: record lines and
// the header row share the separators, padding, quoting and quote doubling.
#pragma once

#include "delimfae/context.h"
#include "delimfae/quotecopy.h"
#include "delimfae/textstream.h"

#include <cstdint>
#include <cstring>

// Lines go only into a stream whose file is open for writing: a closed
// stream would drop them when its buffer is written, and a reading stream's
// buffer holds the text being read.
inline bool streamTakesLines(const FaeContext& ctx) {
    return ctx.stream.lOpenState == TS_OPEN_WRITE;
}

// One line being written into the context's stream.
class LineWriter {
  public:
    explicit LineWriter(FaeContext& ctx)
        : stream_(ctx.stream), bComma_(ctx.wDelimMode == 1), bSeparator_(bComma_ ? ',' : '\t'),
          lpLimit_(stream_.buffer + stream_.uwCapacity - ROOM) {}

    bool commaMode() const { return bComma_; }
    // Columns begun on this line: the column of the last text put.
    int16_t column() const { return wColumn_; }

    // Empty columns up to the one before wFieldNum.
    void padTo(int16_t wFieldNum) {
        while (wColumn_ + 1 < wFieldNum) {
            if (wColumn_ != 0)
                tsPutChar(stream_, bSeparator_);
            ++wColumn_;
        }
    }

    // A zero-terminated text in the next column: in comma mode enclosed in
    // quotes, in tab mode where the quoting rule asks for it. Every double
    // quote inside is doubled.
    void putColumn(const char* lpText) {
        const auto* p = reinterpret_cast<const uint8_t*>(lpText);
        if (stream_.bLeadBytes)
            putColumn(p, quotecopy::CharSteps{stream_.abClass});
        else
            putColumn(p, quotecopy::ByteSteps{});
    }

    void endLine() {
        tsPutChar(stream_, '\r');
        tsPutChar(stream_, '\n');
    }

  private:
    // Room the copies may use past the limit: one block's stores, the
    // opening quote inserted in front of a copied text, separator and quotes.
    static constexpr uint32_t ROOM = 32;

    template <class Steps> void putColumn(const uint8_t* src, const Steps& steps) {
        TextStream& s = stream_;
        const bool bFirst = wColumn_ == 0;
        ++wColumn_;
        uint8_t* dst = s.buffer + s.uwFill;
        bool bQuoted = bComma_ || src[0] == quoting::BLANK;
        if (dst > lpLimit_) [[unlikely]] {
            // Near the end of the buffer, which may be written out before
            // the text is: whether it needs quotes is settled first.
            bQuoted = bQuoted || steps.tailNeedsQuotes(src);
            if (!bFirst)
                tsPutChar(s, bSeparator_);
            if (bQuoted)
                tsPutChar(s, quoting::QUOTE);
            putDoubling(src, s.buffer + s.uwFill, steps);
        } else if (bQuoted) {
            *dst = bSeparator_;
            dst += bFirst ? 0 : 1;
            *dst++ = quoting::QUOTE;
            putDoubling(src, dst, steps);
        } else {
            *dst = bSeparator_;
            dst += bFirst ? 0 : 1;
            bQuoted = putByRule(src, dst, steps);
        }
        if (bQuoted)
            tsPutChar(s, quoting::QUOTE);
    }

    // Tab mode: the text copied bare while nothing forces quotes. When
    // something does, what was copied moves up by one for the opening
    // quote, and the rest goes on with quotes doubled. dst lies before the
    // limit, and nothing has been written out since it. True when the text
    // went out enclosed (its closing quote still to come).
    template <class Steps>
    bool putByRule(const uint8_t* src, uint8_t* const dst, const Steps& steps) {
        TextStream& s = stream_;
        const quotecopy::Progress r = steps.copyPlain(src, dst, lpLimit_);
        bool bQuoted;
        if (*r.src == 0)
            bQuoted = r.bLastBlank;
        else
            bQuoted = (s.abClass[*r.src] & quoting::FORCES_QUOTES) || steps.tailNeedsQuotes(r.src);
        uint8_t* end = r.dst;
        if (bQuoted) {
            std::memmove(dst + 1, dst, static_cast<size_t>(end - dst));
            *dst = quoting::QUOTE;
            ++end;
        }
        if (*r.src == 0)
            s.uwFill = static_cast<uint16_t>(end - s.buffer);
        else
            putDoubling(r.src, end, steps);
        return bQuoted;
    }

    // The text from src on, each double quote that is a character of its
    // own doubled, starting at dst in the buffer. Near the buffer's end the
    // characters go one at a time through tsPutChar, which writes the full
    // buffer out only when another byte must go in.
    template <class Steps> void putDoubling(const uint8_t* src, uint8_t* dst, const Steps& steps) {
        TextStream& s = stream_;
        for (;;) {
            const quotecopy::Progress r = steps.copyDoubling(src, dst, lpLimit_);
            s.uwFill = static_cast<uint16_t>(r.dst - s.buffer);
            src = r.src;
            while (*src != 0 && s.buffer + s.uwFill >= lpLimit_) {
                const uint8_t b = *src++;
                tsPutChar(s, b);
                if ((s.abClass[b] & CC_LEAD) && *src != 0)
                    tsPutChar(s, *src++);
                else if (b == quoting::QUOTE)
                    tsPutChar(s, b);
            }
            if (*src == 0)
                return;
            dst = s.buffer + s.uwFill;
        }
    }

    TextStream& stream_;
    bool bComma_;
    uint8_t bSeparator_;
    uint8_t* lpLimit_;
    int16_t wColumn_ = 0;
};
