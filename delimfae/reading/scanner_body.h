// scanner_body.h - the block scanner on the lanes of one instruction set,
// Lanes. blockscan.h includes this file once per instruction set, each time
// inside a namespace of its own that defines Lanes (its vector type Vec,
// load, eq, zero, bits, popcount, quoteParity, and the operators |, & and
// andNot on Vec); it has no include guard for that reason. Everything the
// scanner does with the bits is written here once.

// The quick bits from the masks of a window's bytes and of the bytes
// before them, for masks of type M: 32-bit masks, or vectors of lanes. An
// opener is a quote after a byte that is neither a field end nor a quote;
// outside bytes are the line ends, a byte neither a field end nor a quote
// after a quote, and a blank after a field end (blank is empty in tab
// mode).
template <class M> struct QuickRule { M stop, quote, opener, outside; };
template <class M>
[[gnu::always_inline]] inline QuickRule<M> quickRule(M stop, M line, M quote, M blank, M prevStop,
                                                     M prevQuote) {
    return {stop, quote, andNot(prevStop | prevQuote, quote),
            line | andNot(stop | quote, prevQuote) | (blank & prevStop)};
}

// The quick bits of a window from its raw masks, the bytes before its
// bytes taken from the masks shifted by one. prev says what the byte
// before the window is (PREV_STOP for a window whose first byte starts a
// field) and becomes what its last byte is.
[[gnu::always_inline]] inline QuickBits quickBitsOf(const RawMasks& m, uint32_t& prev) {
    const uint32_t prevStop = m.stop << 1 | (prev & PREV_STOP);
    const uint32_t prevQuote = m.quote << 1 | (prev & PREV_QUOTE) >> 1;
    prev = (m.stop >> 31) * PREV_STOP | (m.quote >> 31) * PREV_QUOTE;
    const QuickRule<uint32_t> r = quickRule(m.stop, m.line, m.quote, m.blank, prevStop, prevQuote);
    return {r.stop, r.quote, r.opener, r.outside};
}

struct Blocks {
    // The classes of the window at p: in comma mode (kBlanks) with the
    // blanks.
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static RawMasks window(const uint8_t* p) {
        RawMasks m{0, 0, 0, 0};
        for (int k = 0; k < SCAN_WINDOW / Lanes::kWidth; ++k) {
            const typename Lanes::Vec x = Lanes::load(p + k * Lanes::kWidth);
            const typename Lanes::Vec line = Lanes::eq(x, CR) | Lanes::eq(x, LF);
            const int shift = k * Lanes::kWidth;
            m.line |= Lanes::bits(line) << shift;
            m.stop |= Lanes::bits(line | Lanes::eq(x, kDelim)) << shift;
            m.quote |= Lanes::bits(Lanes::eq(x, QUOTE)) << shift;
            if (kBlanks)
                m.blank |= Lanes::bits(Lanes::eq(x, BLANK)) << shift;
        }
        return m;
    }
    // The delimiters, CR and LF alone; the quotes alone.
    template <uint8_t kDelim> [[gnu::always_inline]] static uint32_t stopBits(const uint8_t* p) {
        uint32_t stop = 0;
        for (int k = 0; k < SCAN_WINDOW / Lanes::kWidth; ++k) {
            const typename Lanes::Vec x = Lanes::load(p + k * Lanes::kWidth);
            stop |= Lanes::bits(Lanes::eq(x, CR) | Lanes::eq(x, LF) | Lanes::eq(x, kDelim))
                    << (k * Lanes::kWidth);
        }
        return stop;
    }
    [[gnu::always_inline]] static uint32_t quoteBits(const uint8_t* p) {
        uint32_t quote = 0;
        for (int k = 0; k < SCAN_WINDOW / Lanes::kWidth; ++k)
            quote |= Lanes::bits(Lanes::eq(Lanes::load(p + k * Lanes::kWidth), QUOTE))
                     << (k * Lanes::kWidth);
        return quote;
    }
    [[gnu::always_inline]] static uint32_t popcount(uint32_t x) { return Lanes::popcount(x); }
    [[gnu::always_inline]] static uint32_t quoteParity(uint32_t x) { return Lanes::quoteParity(x); }

    // The quick bits of the first window of a scan, whose first byte starts
    // a field: the byte before it is not read. prev as for quickBitsOf.
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static QuickBits firstQuickBits(const uint8_t* p, uint32_t& prev) {
        return quickBitsOf(window<kDelim, kBlanks>(p), prev);
    }
    // The quick bits of the window at p, which does not start the scan.
    // Where the lanes span the window the bytes before its bytes are
    // loaded and compared too (prev is not needed); otherwise they come
    // from the masks shifted.
    template <uint8_t kDelim, bool kBlanks>
    [[gnu::always_inline]] static QuickBits quickBits(const uint8_t* p, uint32_t& prev) {
        if constexpr (Lanes::kComparesByteBefore && Lanes::kWidth == SCAN_WINDOW) {
            using Vec = typename Lanes::Vec;
            const Vec x = Lanes::load(p);
            const Vec y = Lanes::load(p - 1);
            const Vec line = Lanes::eq(x, CR) | Lanes::eq(x, LF);
            const Vec blank = kBlanks ? Lanes::eq(x, BLANK) : Lanes::zero();
            const Vec prevStop = Lanes::eq(y, CR) | Lanes::eq(y, LF) | Lanes::eq(y, kDelim);
            const QuickRule<Vec> r =
                quickRule(line | Lanes::eq(x, kDelim), line, Lanes::eq(x, QUOTE), blank, prevStop,
                          Lanes::eq(y, QUOTE));
            return {Lanes::bits(r.stop), Lanes::bits(r.quote), Lanes::bits(r.opener),
                    Lanes::bits(r.outside)};
        } else {
            return quickBitsOf(window<kDelim, kBlanks>(p), prev);
        }
    }
};
