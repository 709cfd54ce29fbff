// linewriter.h - putting the columns of one written line: record lines and
// the header row share the separators, padding, quoting and quote doubling.
#pragma once

#include "delimfae/context.h"
#include "delimfae/quotecopy.h"
#include "delimfae/reading/textstream.h"
#include "delimfae/streamwrite.h"

#include <cstdint>

// Lines go only into a stream whose file is open for writing: a closed
// stream would drop them when its buffer is written, and a reading stream's
// buffer holds the text being read.
inline bool streamTakesLines(const FaeContext& ctx) {
    return ctx.stream.lOpenState == TS_OPEN_WRITE;
}

// The texts of a line go into the stream's buffer straight, through a
// cursor, as long as it lies at or before a limit: ROOM bytes before the
// buffer's end, room for the separator, the opening quote, one block of a
// copy with a doubled quote, and the closing quote. Past the limit the rest
// of a text goes through tsPutChar, which writes the full buffer out only
// when another byte must go in. Each operation here takes the cursor and
// answers the cursor after what it put; the stream's fill follows it before
// any tsPutChar.
template <class Steps> struct TextPut {
    static constexpr uint32_t ROOM = 32;

    static uint8_t* limit(TextStream& s) { return s.buffer + TS_BUFSIZE - ROOM; }
    static void setFill(TextStream& s, const uint8_t* p) {
        s.uwFill = static_cast<uint16_t>(p - s.buffer);
    }
    static uint8_t* cursor(TextStream& s) { return s.buffer + s.uwFill; }

    static uint8_t* putChar(TextStream& s, uint8_t* dst, uint8_t b) {
        setFill(s, dst);
        tsPutChar(s, b);
        return cursor(s);
    }

    // A text enclosed in quotes from dst (at most 1 byte past the limit)
    // on, every double quote that is a character of its own doubled.
    [[gnu::always_inline]] static uint8_t* quoted(TextStream& s, Steps steps, const uint8_t* src,
                                                  uint8_t* dst) {
        *dst++ = quoting::QUOTE;
        return closing(s, steps, src, dst);
    }

    [[gnu::noinline]] static uint8_t* quotedOutOfLine(TextStream& s, Steps steps,
                                                      const uint8_t* src, uint8_t* dst) {
        return quoted(s, steps, src, dst);
    }

    // The rest of an enclosed text from src on, put from dst (at most 2
    // bytes past the limit) on, and the closing quote.
    [[gnu::always_inline]] static uint8_t* closing(TextStream& s, Steps steps, const uint8_t* src,
                                                   uint8_t* dst) {
        const quotecopy::Progress r = steps.copyDoubling(src, dst, limit(s));
        if (r.eStop == quotecopy::Stop::DONE) [[likely]] {
            *r.dst = quoting::QUOTE;
            return r.dst + 1;
        }
        return putChar(s, doubling(s, steps, r.src, r.dst), quoting::QUOTE);
    }

    // Tab mode, a text that putByRule left unfinished. One that needs quotes
    // is enclosed where it stands: the bytes put so far move one place on,
    // behind the opening quote, and the rest follows them. At the limit the
    // rest decides; a text that needs quotes is then put again from dst on
    // (nothing has been written out since).
    [[gnu::noinline]] static uint8_t* byRuleRest(TextStream& s, Steps steps, const uint8_t* text,
                                                 uint8_t* dst, const quotecopy::Progress& r) {
        if (r.eStop == quotecopy::Stop::QUOTES)
            return rest(s, steps, r.src, moveOn(text, dst, static_cast<uint32_t>(r.src - text)));
        if (steps.tailNeedsQuotes(r.src))
            return quoted(s, steps, text, dst);
        return doubling(s, steps, r.src, r.dst);
    }

    // The rest of an enclosed text from src on, put from dst on (which may
    // lie past the limit), and the closing quote.
    [[gnu::noinline]] static uint8_t* rest(TextStream& s, Steps steps, const uint8_t* src,
                                           uint8_t* dst) {
        if (dst < limit(s))
            return closing(s, steps, src, dst);
        return putChar(s, doubling(s, steps, src, dst), quoting::QUOTE);
    }

    // The n bytes of text (none of them a zero) put again at dst + 1, after
    // an opening quote at dst, storing nothing past them but for a text
    // shorter than one block. Answers the end of what was put.
    static uint8_t* moveOn(const uint8_t* text, uint8_t* dst, uint32_t n) {
        using quotecopy::BLOCK;
        *dst++ = quoting::QUOTE;
        if (n < BLOCK) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), quotecopy::loadText(text));
            return dst + n;
        }
        for (uint32_t i = 0; i + BLOCK < n; i += BLOCK)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), quotecopy::loadBlock(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - BLOCK),
                         quotecopy::loadBlock(text + n - BLOCK));
        return dst + n;
    }

    // Near the end of the buffer, which may be written out before the text
    // is: whether it needs quotes is settled first.
    [[gnu::noinline]] static uint8_t* nearEnd(TextStream& s, Steps steps, const uint8_t* src,
                                              uint8_t* dst, bool bSeparator, uint8_t bSeparatorByte,
                                              bool bComma) {
        const bool bQuoted = bComma || src[0] == quoting::BLANK || steps.tailNeedsQuotes(src);
        if (bSeparator)
            dst = putChar(s, dst, bSeparatorByte);
        if (bQuoted)
            dst = putChar(s, dst, quoting::QUOTE);
        dst = doubling(s, steps, src, dst);
        if (bQuoted)
            dst = putChar(s, dst, quoting::QUOTE);
        return dst;
    }

    // The text from src on, each double quote that is a character of its
    // own doubled, from dst on.
    [[gnu::noinline]] static uint8_t* doubling(TextStream& s, Steps steps, const uint8_t* src,
                                               uint8_t* dst) {
        uint8_t* const lim = limit(s);
        for (;;) {
            if (dst < lim) {
                const quotecopy::Progress r = steps.copyDoubling(src, dst, lim);
                if (r.eStop == quotecopy::Stop::DONE)
                    return r.dst;
                src = r.src;
                dst = r.dst;
            }
            setFill(s, dst);
            while (cursor(s) >= lim) {
                if (*src == 0)
                    return cursor(s);
                const uint8_t b = *src++;
                tsPutChar(s, b);
                if ((s.abClass[b] & CC_LEAD) && *src != 0)
                    tsPutChar(s, *src++);
                else if (b == quoting::QUOTE)
                    tsPutChar(s, b);
            }
            dst = cursor(s);
        }
    }
};

// One line being written into the context's stream: in comma mode (kComma)
// or tab mode, its characters stepped by Steps (quotecopy.h). The stream's
// fill follows the writer's cursor at the end of the line and before any
// tsPutChar.
template <class Steps, bool kComma> class LineWriter {
    using Put = TextPut<Steps>;
    static constexpr uint8_t SEPARATOR = kComma ? ',' : '\t';

  public:
    LineWriter(FaeContext& ctx, Steps steps)
        : stream_(ctx.stream), steps_(steps), lpPut_(Put::cursor(stream_)),
          lpLimit_(Put::limit(stream_)) {}

    // Columns begun on this line: the column of the last text put. It
    // counts on past the largest field number, so that a line of more
    // fields than a number can name is never padded again or written
    // without a separator.
    int32_t column() const { return lColumn_; }

    // Empty columns up to the one before wFieldNum.
    void padTo(int16_t wFieldNum) {
        while (lColumn_ + 1 < wFieldNum)
            [[unlikely]] {
                if (lColumn_ != 0)
                    lpPut_ = Put::putChar(stream_, lpPut_, SEPARATOR);
                ++lColumn_;
            }
    }

    // A zero-terminated text in the next column: in comma mode enclosed in
    // quotes, in tab mode where the quoting rule asks for it. Every double
    // quote that is a character of its own is doubled.
    [[gnu::always_inline]] void putColumn(const char* lpText) {
        TextStream& s = stream_;
        const auto* src = reinterpret_cast<const uint8_t*>(lpText);
        const bool bSeparator = lColumn_ != 0;
        ++lColumn_;
        uint8_t* dst = lpPut_;
        // The one room check of a text that fits: the copies stop at the
        // limit at the latest.
        const uint8_t* const lim = lpLimit_;
        if (dst > lim) [[unlikely]] {
            lpPut_ = Put::nearEnd(s, steps_, src, dst, bSeparator, SEPARATOR, kComma);
            return;
        }
        *dst = SEPARATOR;
        dst += bSeparator ? 1 : 0;
        if constexpr (kComma) {
            lpPut_ = Put::quoted(s, steps_, src, dst);
        } else {
            // An empty text is put as nothing, one beginning with a blank
            // enclosed.
            const uint8_t bFirst = src[0];
            if (bFirst <= quoting::BLANK) [[unlikely]] {
                if (bFirst == 0) {
                    lpPut_ = dst;
                    return;
                }
                if (bFirst == quoting::BLANK) {
                    lpPut_ = Put::quotedOutOfLine(s, steps_, src, dst);
                    return;
                }
            }
            // The text is copied bare while nothing forces quotes.
            const quotecopy::Progress r = steps_.putByRule(src, dst, lim);
            if (r.eStop == quotecopy::Stop::DONE) [[likely]] {
                lpPut_ = r.dst;
                return;
            }
            if (r.eStop == quotecopy::Stop::OPENED) {
                lpPut_ = r.dst < lim ? Put::closing(s, steps_, r.src, r.dst)
                                     : Put::rest(s, steps_, r.src, r.dst);
                return;
            }
            lpPut_ = Put::byRuleRest(s, steps_, src, dst, r);
        }
    }

    // The stream's fill at the cursor: what was put stays.
    void keep() { Put::setFill(stream_, lpPut_); }

    void endLine() {
        TextStream& s = stream_;
        uint8_t* dst = lpPut_;
        if (dst <= lpLimit_) [[likely]] {
            dst[0] = '\r';
            dst[1] = '\n';
            Put::setFill(s, dst + 2);
        } else {
            Put::setFill(s, dst);
            tsPutChar(s, '\r');
            tsPutChar(s, '\n');
        }
        lpPut_ = Put::cursor(s);
    }

  private:
    TextStream& stream_;
    Steps steps_;
    uint8_t* lpPut_; // where the next byte of the line goes
    const uint8_t* lpLimit_;
    int32_t lColumn_ = 0;
};

// Runs fn (answering a status) with a LineWriter on the context's stream,
// for its mode and stepping characters as the stream's class table says:
// the ANSI code page taken when the file was opened. A line fn leaves
// without endLine keeps what was put.
template <class Fn> int16_t withLineWriter(FaeContext& ctx, Fn&& fn) {
    using quotecopy::ByteSteps;
    using quotecopy::CharSteps;
    auto run = [&](auto&& line) -> int16_t {
        const int16_t wStatus = fn(line);
        line.keep();
        return wStatus;
    };
    const CharSteps chars{ctx.stream.abClass};
    if (ctx.wDelimMode == 1) {
        if (ctx.stream.bLeadBytes)
            return run(LineWriter<CharSteps, true>(ctx, chars));
        return run(LineWriter<ByteSteps, true>(ctx, ByteSteps{}));
    }
    if (ctx.stream.bLeadBytes)
        return run(LineWriter<CharSteps, false>(ctx, chars));
    return run(LineWriter<ByteSteps, false>(ctx, ByteSteps{}));
}
