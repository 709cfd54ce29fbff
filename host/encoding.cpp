// encoding.cpp - decoders and encoders: the Unicode forms and the single-
// byte encodings by rule, code pages through the platform's conversions.
#include "host/encoding.h"

#include "host/utf8.h"

#include "platform/charset.h"
#include "platform/charset_names.h"
#include "platform/utf16.h"
#include "platform/win32.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns a charset name into an Encoding, which then makes the decoders and encoders that convert
// between bytes and code points. A decoder appends to the caller's string and returns the bytes it
// used. If it stops early, bInvalid tells a bad character from one cut off by the end of the
// piece, whose bytes must be passed again with what follows. An encoder appends bytes and returns
// how many code points it took, so a result below n is the index of the one it refused. Some of
// these objects keep state between calls, so each stream needs its own.
constexpr char32_t kNone = kNoCharacter;

// These values are the halves of UTF-16 pairs and stand for no character alone, so the encoders
// that work by rule refuse them, and the UTF-16 and UTF-32 decoder treats one outside a pair as
// invalid.
bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// ---- the Unicode forms ------------------------------------------------------

class Utf8Decoder : public TextDecoder {
  public:
    Decoded decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut) override {
        const auto* p = reinterpret_cast<const unsigned char*>(lpData);
        // At most one code point a byte: written in place, cut to size.
        const size_t nStart = lpOut->size();
        // Growing the string once up front keeps lpFirst and lpDst valid through the loop; nothing
        // may resize lpOut again before the final cut.
        lpOut->resize(nStart + n);
        char32_t* const lpFirst = lpOut->data() + nStart;
        char32_t* lpDst = lpFirst;
        // Every exit goes through here, because the string is longer than the text until it is cut
        // back to the code points really written.
        auto stop = [&](size_t nUsed, bool bInvalid) {
            lpOut->resize(nStart + static_cast<size_t>(lpDst - lpFirst));
            return Decoded{nUsed, bInvalid};
        };
        size_t i = 0;
        while (i < n) {
            const unsigned char c = p[i];
            if (c < 0x80) {
                *lpDst++ = c;
                ++i;
                continue;
            }
            const Utf8Char u = utf8CharAt(p + i, n - i);
            if (u.kind == Utf8Char::INVALID)
                return stop(i, true);
            // A sequence cut by the end of the data is an error only in the last piece. Before
            // that, its bytes are left unused for the caller to pass again.
            if (u.kind == Utf8Char::CUT)
                return stop(i, bLast);
            *lpDst++ = u.cp;
            i += u.nLen;
        }
        return stop(n, false);
    }
};

// Keeps no state, so text may be split between calls at any code point. On a refused value the
// bytes of the code points before it stay in the output.
class Utf8Encoder : public TextEncoder {
  public:
    size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) override {
        // At most four bytes a code point: written in place, cut to size.
        const size_t nStart = lpOut->size();
        lpOut->resize(nStart + 4 * n);
        char* const lpFirst = lpOut->data() + nStart;
        char* lpDst = lpFirst;
        size_t i = 0;
        for (; i < n; ++i) {
            const char32_t c = lpText[i];
            // The branches go by size, and the refusal must come before the longer forms, or a
            // surrogate would be written as three bytes. U+20AC takes the three-byte branch:
            // 0xE0|0x2, 0x80|0x02 and 0x80|0x2C give E2 82 AC.
            if (c < 0x80) {
                *lpDst++ = static_cast<char>(c);
            } else if (c > 0x10FFFF || isSurrogate(c)) {
                break;
            } else if (c < 0x800) {
                *lpDst++ = static_cast<char>(0xC0 | (c >> 6));
                *lpDst++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *lpDst++ = static_cast<char>(0xE0 | (c >> 12));
                *lpDst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *lpDst++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *lpDst++ = static_cast<char>(0xF0 | (c >> 18));
                *lpDst++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *lpDst++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *lpDst++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        lpOut->resize(nStart + static_cast<size_t>(lpDst - lpFirst));
        return i;
    }
};

// UTF-16 and UTF-32 units of either byte order; with bSniff the first
// units may be a byte-order mark, which then sets the order (little-endian
// without one).
template <size_t kUnit> class UnitDecoder : public TextDecoder {
  public:
    UnitDecoder(bool bBigEndian, bool bSniff) : bBig_(bBigEndian), bSniff_(bSniff) {}

    Decoded decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut) override {
        const auto* p = reinterpret_cast<const unsigned char*>(lpData);
        size_t i = 0;
        if (bSniff_) {
            // The order can't be told from part of a unit, so nothing is used and bSniff_ stays
            // set until a whole unit arrives or the input ends.
            if (n < kUnit && !bLast)
                return {0, false};
            bSniff_ = false;
            // The mark itself is decoded; the reader drops it.
            bBig_ = true;
            // The first unit is read as big-endian on trial. Bytes FE FF give 0xFEFF and keep that
            // order; FF FE give 0xFFFE and, like any other text, switch to little-endian. As i
            // stays 0, the loop below reads the same unit again in the chosen order.
            if (n < kUnit || unit(p) != 0xFEFF)
                bBig_ = false;
        }
        while (i + kUnit <= n) {
            char32_t c = unit(p + i);
            size_t nLen = kUnit;
            // Only UTF-16 has pairs; in UTF-32 the same value falls to the branch below and is
            // invalid.
            if (kUnit == 2 && c >= 0xD800 && c <= 0xDBFF) {
                // The first half is there but not all of the second: wait for more bytes, unless
                // this is the last piece.
                if (i + 4 > n)
                    return {i, bLast};
                const char32_t low = unit(p + i + 2);
                if (low < 0xDC00 || low > 0xDFFF)
                    return {i, true};
                // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                nLen = 4;
            } else if (isSurrogate(c) || c > 0x10FFFF) {
                // For UTF-16 this is a second half with no first half before it. The offset
                // returned is that of the bad unit, and the code points before it are already in
                // lpOut.
                return {i, true};
            }
            lpOut->push_back(c);
            i += nLen;
        }
        // Bytes left here are fewer than one unit: an error at the end of the input, otherwise
        // kept for the next call.
        return {i, i < n && bLast};
    }

  private:
    char32_t unit(const unsigned char* p) const {
        char32_t c = 0;
        // k counts from the most significant byte, which comes first in big-endian order and last
        // in little-endian. Bytes AC 20 read as little-endian give 0x20AC.
        for (size_t k = 0; k < kUnit; ++k)
            c |= static_cast<char32_t>(p[bBig_ ? k : kUnit - 1 - k]) << (8 * (kUnit - 1 - k));
        return c;
    }
    bool bBig_;
    bool bSniff_;
};

// Writes the units UnitDecoder reads. The mark goes out once, before the first text, so one
// encoder must serve the whole output; a new one for each piece would put marks in the middle of
// it.
template <size_t kUnit> class UnitEncoder : public TextEncoder {
  public:
    UnitEncoder(bool bBigEndian, bool bMark) : bBig_(bBigEndian), bMark_(bMark) {}

    size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) override {
        // This happens even when n is 0, so an empty text still gets its mark once encode is
        // called.
        if (bMark_) {
            put(0xFEFF, lpOut);
            bMark_ = false;
        }
        for (size_t i = 0; i < n; ++i) {
            const char32_t c = lpText[i];
            if (c > 0x10FFFF || isSurrogate(c))
                return i;
            // The inverse of the decoder's sum: for U+1F600, 0xF600 >> 10 is 0x3D and 0xF600 &
            // 0x3FF is 0x200, giving D83D DE00.
            if (kUnit == 2 && c >= 0x10000) {
                put(0xD800 + ((c - 0x10000) >> 10), lpOut);
                put(0xDC00 + ((c - 0x10000) & 0x3FF), lpOut);
            } else {
                put(c, lpOut);
            }
        }
        return n;
    }

  private:
    void put(char32_t u, std::string* lpOut) const {
        for (size_t k = 0; k < kUnit; ++k) {
            const size_t nShift = 8 * (bBig_ ? kUnit - 1 - k : k);
            lpOut->push_back(static_cast<char>((u >> nShift) & 0xFF));
        }
    }
    bool bBig_;
    bool bMark_;
};

// ---- single-byte encodings: a table of 256 code points ----------------------

ByteTable asciiTable() {
    ByteTable t;
    // Bytes from 0x80 up are marked kNone, which makes TableDecoder stop at them as invalid.
    for (size_t b = 0; b < 256; ++b)
        t[b] = b < 0x80 ? static_cast<char32_t>(b) : kNone;
    return t;
}

// Latin-1 bytes equal their code points, so no entry is kNone and decoding with this table can't
// fail.
ByteTable latin1Table() {
    ByteTable t;
    for (size_t b = 0; b < 256; ++b)
        t[b] = static_cast<char32_t>(b);
    return t;
}

// A single-byte code page's table as the platform converts it; bytes it
// does not take are kNone.
ByteTable codePageTable(unsigned uCodePage) {
    ByteTable t;
    for (size_t b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        WCHAR w = 0;
        // Each byte is converted alone with the strict flag, so one the page doesn't define fails
        // here instead of turning into a substitute character.
        t[b] = MultiByteToWideChar(uCodePage, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) == 1 ? w : kNone;
    }
    return t;
}

class TableDecoder : public TextDecoder {
  public:
    explicit TableDecoder(const ByteTable& table) : table_(table) {}
    // One byte is one character, so nothing can be cut at the end of a piece and the flag for the
    // last piece isn't needed.
    Decoded decode(const char* lpData, size_t n, bool, std::u32string* lpOut) override {
        const size_t nStart = lpOut->size();
        lpOut->resize(nStart + n);
        char32_t* lpDst = lpOut->data() + nStart;
        for (size_t i = 0; i < n; ++i) {
            const char32_t c = table_[static_cast<unsigned char>(lpData[i])];
            if (c == kNone) {
                // Drops the unfilled rest of the string, keeping the characters before the bad
                // byte.
                lpOut->resize(nStart + i);
                return {i, true};
            }
            lpDst[i] = c;
        }
        return {n, false};
    }

  private:
    ByteTable table_;
};

// The inverse of a table: a byte for each code point below 0x10000 that
// the table holds (only those can be in a single-byte page).
class TableEncoder : public TextEncoder {
  public:
    explicit TableEncoder(const ByteTable& table) : bytes_(0x10000, -1) {
        // Runs from 255 down to 0 so that, if two bytes stand for the same code point, the lower
        // one is stored last and wins. The entries are int16_t because they must hold 0 to 255 as
        // well as -1 for "no byte".
        for (size_t b = 256; b-- > 0;)
            if (table[b] != kNone && table[b] < 0x10000)
                bytes_[table[b]] = static_cast<int16_t>(b);
    }
    size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) override {
        const size_t nStart = lpOut->size();
        lpOut->resize(nStart + n);
        char* lpDst = lpOut->data() + nStart;
        for (size_t i = 0; i < n; ++i) {
            // The range test must come before the lookup: bytes_ has just 0x10000 entries, and a
            // larger code point would index past its end.
            const int16_t b = lpText[i] < 0x10000 ? bytes_[lpText[i]] : -1;
            if (b < 0) {
                lpOut->resize(nStart + i);
                return i;
            }
            lpDst[i] = static_cast<char>(b);
        }
        return n;
    }

  private:
    std::vector<int16_t> bytes_;
};

// ---- double-byte code pages, through the platform ---------------------------

struct LeadBytes {
    bool ab[256] = {};
};

// LeadByte holds pairs of first and last byte, ended by a zero. The pair 0x81, 0x9F marks these
// two and all between them. b is wider than a byte, so a range that ends at 0xFF still ends the
// loop.
LeadBytes leadBytesOf(const CPINFO& info) {
    LeadBytes lead;
    for (size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
        for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1] && b < 256; ++b)
            lead.ab[b] = true;
    return lead;
}

void appendWide(const WCHAR* lpw, size_t n, std::u32string* lpOut) {
    for (size_t i = 0; i < n; ++i) {
        char32_t c = lpw[i];
        // Joins a pair into one code point and steps over its second half. A half without its
        // partner is passed on as it is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && lpw[i + 1] >= 0xDC00 && lpw[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (lpw[++i] - 0xDC00);
        lpOut->push_back(c);
    }
}

// Finds the character boundaries itself from the lead bytes, so that the platform is never handed
// half a character, then converts all the whole characters in one call. Only when that call fails
// does it go one by one to find the bad one.
class DoubleByteDecoder : public TextDecoder {
  public:
    DoubleByteDecoder(unsigned uCodePage, const LeadBytes& lead)
        : uCodePage_(uCodePage), lead_(lead) {}

    Decoded decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut) override {
        // Whole characters only: a lead byte takes the byte after it.
        size_t nWhole = 0;
        while (nWhole < n) {
            const size_t nLen = lead_.ab[static_cast<unsigned char>(lpData[nWhole])] ? 2 : 1;
            // The last byte is a lead byte whose second byte hasn't arrived, so it stays out of
            // nWhole.
            if (nWhole + nLen > n)
                break;
            nWhole += nLen;
        }
        // convert appends nothing when it fails, so the slower loop below can start again from the
        // first byte without doubling any text.
        if (nWhole > 0 && convert(lpData, nWhole, lpOut))
            return {nWhole, nWhole < n && bLast};
        // Some character is invalid: the ones before it are taken.
        size_t i = 0;
        while (i < nWhole) {
            const size_t nLen = lead_.ab[static_cast<unsigned char>(lpData[i])] ? 2 : 1;
            if (!convert(lpData + i, nLen, lpOut))
                return {i, true};
            i += nLen;
        }
        // Also reached when nWhole is 0, for an empty piece or a single lead byte; the latter is
        // invalid only if no more input comes.
        return {i, i < n && bLast};
    }

  private:
    bool convert(const char* lpData, size_t n, std::u32string* lpOut) {
        const int nIn = static_cast<int>(n);
        wide_.resize(n);
        const int nWide =
            MultiByteToWideChar(uCodePage_, MB_ERR_INVALID_CHARS, lpData, nIn, wide_.data(), nIn);
        if (nWide <= 0)
            return false;
        appendWide(wide_.data(), static_cast<size_t>(nWide), lpOut);
        return true;
    }

    unsigned uCodePage_;
    LeadBytes lead_;
    std::vector<WCHAR> wide_;
};

// Tries the whole text in one call and, if anything in it is refused, goes code point by code
// point to find the index to return. convert leaves the output alone on failure, so the second
// pass doesn't repeat bytes.
class DoubleByteEncoder : public TextEncoder {
  public:
    explicit DoubleByteEncoder(unsigned uCodePage) : uCodePage_(uCodePage) {}

    size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) override {
        if (n > 0 && convert(lpText, n, lpOut))
            return n;
        for (size_t i = 0; i < n; ++i)
            if (!convert(lpText + i, 1, lpOut))
                return i;
        return n;
    }

  private:
    bool convert(const char32_t* lpText, size_t n, std::string* lpOut) {
        wide_.clear();
        for (size_t i = 0; i < n; ++i) {
            const char32_t c = lpText[i];
            // Checked before the text becomes UTF-16, where two stray halves side by side would
            // look like a valid pair.
            if (c > 0x10FFFF || isSurrogate(c))
                return false;
            appendUtf16(c, &wide_);
        }
        const int nWide = static_cast<int>(wide_.size());
        BOOL bUsedDefault = FALSE;
        // The first call only measures the result and reports whether the default character was
        // needed. WC_NO_BEST_FIT_CHARS stops the platform from quietly swapping in a look-alike,
        // so a character the page lacks shows up in bUsedDefault and is refused.
        const int nOut = WideCharToMultiByte(uCodePage_, WC_NO_BEST_FIT_CHARS, wide_.data(), nWide,
                                             nullptr, 0, nullptr, &bUsedDefault);
        if (nOut <= 0 || bUsedDefault)
            return false;
        const size_t nStart = lpOut->size();
        lpOut->resize(nStart + static_cast<size_t>(nOut));
        WideCharToMultiByte(uCodePage_, WC_NO_BEST_FIT_CHARS, wide_.data(), nWide,
                            lpOut->data() + nStart, nOut, nullptr, &bUsedDefault);
        return true;
    }

    unsigned uCodePage_;
    std::vector<WCHAR> wide_;
};

// ---- the system's other encodings --------------------------------------------

class SystemDecoder : public TextDecoder {
  public:
    explicit SystemDecoder(std::unique_ptr<PlatformDecoder> d) : d_(std::move(d)) {}
    Decoded decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut) override {
        bool bInvalid = false;
        const size_t nUsed = d_->decode(lpData, n, bLast, lpOut, &bInvalid);
        return {nUsed, bInvalid};
    }

  private:
    std::unique_ptr<PlatformDecoder> d_;
};

// Passes calls on to the platform's encoder, which it owns. It is the one encoder here that
// overrides finish, so that whatever the platform has to write at the end reaches the output.
class SystemEncoder : public TextEncoder {
  public:
    explicit SystemEncoder(std::unique_ptr<PlatformEncoder> e) : e_(std::move(e)) {}
    size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) override {
        return e_->encode(lpText, n, lpOut);
    }
    void finish(std::string* lpOut) override { e_->finish(lpOut); }

  private:
    std::unique_ptr<PlatformEncoder> e_;
};

// ---- names ------------------------------------------------------------------

bool isUsableCodePage(unsigned uCodePage, CPINFO* lpInfo) {
    // Page 0 is Win32's alias for the system's default page, not a page of its own. Pages with
    // longer characters are left out because the double-byte classes know only one or two bytes a
    // character.
    return uCodePage != 0 && GetCPInfo(uCodePage, lpInfo) && lpInfo->MaxCharSize >= 1 &&
           lpInfo->MaxCharSize <= 2;
}

} // namespace

// Tries the built-in names first, then "dos", the code pages and at last the system's converters,
// so a name known to several gets the earliest. The Encoding keeps the name as given, and for
// Kind::System that name is what decoder and encoder later open the converter with.
std::optional<Encoding> Encoding::find(const std::string& name) {
    const std::string n = charsetKey(name);
    struct Builtin {
        const char* lpszName;
        Kind kind;
    };
    // Names are compared with the result of charsetKey, so a new entry must be spelled in the form
    // it returns.
    static constexpr Builtin kBuiltins[] = {
        {"utf8", Kind::Utf8},       {"cp65001", Kind::Utf8},    {"utf16", Kind::Utf16},
        {"utf16le", Kind::Utf16LE}, {"cp1200", Kind::Utf16LE},  {"utf16be", Kind::Utf16BE},
        {"cp1201", Kind::Utf16BE},  {"utf32", Kind::Utf32},     {"utf32le", Kind::Utf32LE},
        {"cp12000", Kind::Utf32LE}, {"utf32be", Kind::Utf32BE}, {"cp12001", Kind::Utf32BE},
        {"ascii", Kind::Ascii},     {"usascii", Kind::Ascii},   {"ansix341968", Kind::Ascii},
        {"cp20127", Kind::Ascii},   {"iso646us", Kind::Ascii},  {"latin1", Kind::Latin1},
        {"l1", Kind::Latin1},       {"iso88591", Kind::Latin1}, {"cp28591", Kind::Latin1},
        {"cp819", Kind::Latin1},    {"ibm819", Kind::Latin1},
    };
    for (const Builtin& b : kBuiltins)
        if (n == b.lpszName)
            return Encoding(b.kind, 0, name);
    if (n == "dos")
        return Encoding(Kind::CodePage, 850, name);
    // A code page of one or two bytes a character goes through the Win32
    // subset, whose conversions are the engine's own; any other encoding
    // through the system's.
    for (unsigned uCodePage : charsetCodePages(name)) {
        CPINFO info{};
        if (isUsableCodePage(uCodePage, &info))
            return Encoding(Kind::CodePage, uCodePage, name);
    }
    // Both directions must exist. The two objects made here only prove that and are dropped at
    // once.
    if (platformDecoder(name) && platformEncoder(name))
        return Encoding(Kind::System, 0, name);
    return std::nullopt;
}

Encoding Encoding::dos() {
    return Encoding(Kind::CodePage, 850, "cp850");
}

// Tells whether every character of code page 850 can be written in this encoding. The Unicode
// forms can hold them all and ASCII and Latin-1 cannot, so only code pages and system encodings
// are put to the test.
bool Encoding::holdsAllOfDos() const {
    switch (kind_) {
    case Kind::Ascii:
    case Kind::Latin1:
        return false;
    case Kind::CodePage:
    case Kind::System:
        break;
    default:
        return true;
    }
    if (isDos())
        return true;
    const ByteTable dos = codePageTable(850);
    std::u32string all;
    for (char32_t c : dos)
        if (c != kNone)
            all.push_back(c);
    std::string bytes;
    // The encoder stops at the first character it lacks, so a count equal to the full length means
    // none was refused.
    return encoder()->encode(all.data(), all.size(), &bytes) == all.size();
}

bool Encoding::unitForm(size_t* lpnBytes, bool* lpbBig, bool* lpbMark) const {
    *lpnBytes = kind_ == Kind::Utf16 || kind_ == Kind::Utf16LE || kind_ == Kind::Utf16BE ? 2 : 4;
    *lpbBig = kind_ == Kind::Utf16BE || kind_ == Kind::Utf32BE;
    *lpbMark = kind_ == Kind::Utf16 || kind_ == Kind::Utf32;
    // The three outputs are set in any case but mean something only when this returns true; UTF-8,
    // for one, gets a size of 4 and false.
    switch (kind_) {
    case Kind::Utf16:
    case Kind::Utf16LE:
    case Kind::Utf16BE:
    case Kind::Utf32:
    case Kind::Utf32LE:
    case Kind::Utf32BE:
        return true;
    default:
        return false;
    }
}

// Makes a new decoder on each call, starting from its initial state. For plain UTF-16 and UTF-32
// bMark asks it to look for a byte-order mark; with a fixed order a mark is decoded like any other
// character.
std::unique_ptr<TextDecoder> Encoding::decoder() const {
    size_t nBytes;
    bool bBig;
    bool bMark;
    if (unitForm(&nBytes, &bBig, &bMark)) {
        if (nBytes == 2)
            return std::make_unique<UnitDecoder<2>>(bBig, bMark);
        return std::make_unique<UnitDecoder<4>>(bBig, bMark);
    }
    if (kind_ == Kind::Utf8)
        return std::make_unique<Utf8Decoder>();
    if (kind_ == Kind::System)
        return std::make_unique<SystemDecoder>(platformDecoder(name_));
    if (kind_ != Kind::CodePage)
        return std::make_unique<TableDecoder>(kind_ == Kind::Ascii ? asciiTable() : latin1Table());
    CPINFO info{};
    GetCPInfo(uCodePage_, &info);
    // A single-byte page is read into a table once, and after that no platform call is needed for
    // the text.
    if (info.MaxCharSize == 1)
        return std::make_unique<TableDecoder>(codePageTable(uCodePage_));
    return std::make_unique<DoubleByteDecoder>(uCodePage_, leadBytesOf(info));
}

// Mirrors decoder, but here bMark means that a mark is written: plain UTF-16 and UTF-32 come out
// little-endian with a mark in front, the forms with a named order without one.
std::unique_ptr<TextEncoder> Encoding::encoder() const {
    size_t nBytes;
    bool bBig;
    bool bMark;
    if (unitForm(&nBytes, &bBig, &bMark)) {
        if (nBytes == 2)
            return std::make_unique<UnitEncoder<2>>(bBig, bMark);
        return std::make_unique<UnitEncoder<4>>(bBig, bMark);
    }
    if (kind_ == Kind::Utf8)
        return std::make_unique<Utf8Encoder>();
    if (kind_ == Kind::System)
        return std::make_unique<SystemEncoder>(platformEncoder(name_));
    if (kind_ != Kind::CodePage)
        return std::make_unique<TableEncoder>(kind_ == Kind::Ascii ? asciiTable() : latin1Table());
    CPINFO info{};
    GetCPInfo(uCodePage_, &info);
    if (info.MaxCharSize == 1)
        return std::make_unique<TableEncoder>(codePageTable(uCodePage_));
    return std::make_unique<DoubleByteEncoder>(uCodePage_);
}

// Gives a table only where one byte is always one character. System encodings get none, even if
// they happen to be single-byte, as nothing here asks the platform about their character size.
std::optional<ByteTable> Encoding::byteTable() const {
    switch (kind_) {
    case Kind::Ascii:
        return asciiTable();
    case Kind::Latin1:
        return latin1Table();
    case Kind::CodePage: {
        CPINFO info{};
        if (GetCPInfo(uCodePage_, &info) && info.MaxCharSize == 1)
            return codePageTable(uCodePage_);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// UTF-16 and UTF-32 fail at once, since an ASCII character takes two or four bytes there. Code
// pages and system encodings are tried out with all 128 ASCII bytes.
bool Encoding::readsAsciiAsItself() const {
    switch (kind_) {
    case Kind::Utf8:
    case Kind::Ascii:
    case Kind::Latin1:
        return true;
    case Kind::CodePage:
    case Kind::System:
        break;
    default:
        return false;
    }
    // Each byte alone, and all of them in a row both ways, for the
    // encodings where an ASCII byte changes what follows it ('+' in utf-7,
    // '~' in hz, ESC in iso-2022-jp).
    std::string up;
    for (int b = 0; b < 0x80; ++b)
        up.push_back(static_cast<char>(b));
    const std::string down(up.rbegin(), up.rend());
    auto readsAs = [&](const std::string& bytes) {
        std::u32string text;
        // A new decoder for each string keeps a shift left by one test from changing the next.
        // Passing true for the last piece makes an unfinished sequence count as invalid.
        const Decoded d = decoder()->decode(bytes.data(), bytes.size(), true, &text);
        if (d.bInvalid || d.nUsed != bytes.size() || text.size() != bytes.size())
            return false;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (text[i] != static_cast<unsigned char>(bytes[i]))
                return false;
        return true;
    };
    for (char c : up)
        if (!readsAs(std::string(1, c)))
            return false;
    // Two orders give each byte different neighbours: '~' is followed by 0x7F going up and by '}'
    // going down, '+' by ',' and then by '*'.
    return readsAs(up) && readsAs(down);
}

// Makes no check of its own: surrogates and values above 0x10FFFF would be written as malformed
// bytes, so the caller must rule them out. U+00E9 becomes 0xC0|0x03 and 0x80|0x29, that is C3 A9.
void appendUtf8(char32_t c, std::string* lpOut) {
    if (c < 0x80) {
        lpOut->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        lpOut->push_back(static_cast<char>(0xC0 | (c >> 6)));
        lpOut->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        lpOut->push_back(static_cast<char>(0xE0 | (c >> 12)));
        lpOut->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        lpOut->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        lpOut->push_back(static_cast<char>(0xF0 | (c >> 18)));
        lpOut->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        lpOut->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        lpOut->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string describeCodePoint(char32_t c) {
    char sz[16];
    std::snprintf(sz, sizeof sz, "U+%04X", static_cast<unsigned>(c));
    std::string s = sz;
    // Control characters are named by number alone, as they would upset the line of a message:
    // U+000A gives just "U+000A", while U+20AC gives "U+20AC '€'". The last two tests also meet
    // the precondition of appendUtf8.
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0) && !isSurrogate(c) && c <= 0x10FFFF) {
        s += " '";
        appendUtf8(c, &s);
        s += "'";
    }
    return s;
}
