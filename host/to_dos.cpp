// to_dos.cpp - converting into code page 850: runs of ASCII bytes are
// copied sixteen at a time, UTF-8 and the single-byte encodings are read by
// table, every other encoding through its decoder.
#include "host/to_dos.h"

#include "host/cli.h"
#include "host/failure.h"
#include "host/helpers.h"
#include "host/utf8.h"
#include "platform/process.h"
#include "platform/processors.h"

#include <emmintrin.h>

#include <algorithm>
#include <new>

#include <cstdio>
#include <cstring>

namespace {

// Line feeds in [p, p + n), sixteen bytes at a time.
uint64_t countLineFeeds(const unsigned char* p, size_t n) {
    uint64_t nLines = 0;
    size_t i = 0;
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 <= n) {
        // Up to 255 blocks are summed per byte lane before the lanes are added.
        __m128i sums = _mm_setzero_si128();
        const size_t nEnd = i + 16 * std::min<size_t>(255, (n - i) / 16);
        for (; i < nEnd; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(v, lf));
        }
        const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
        nLines += static_cast<uint64_t>(_mm_cvtsi128_si32(total)) +
                  static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
    }
    for (; i < n; ++i)
        nLines += p[i] == '\n';
    return nLines;
}

std::string hexByte(unsigned char c) {
    char sz[8];
    std::snprintf(sz, sizeof sz, "0x%02X", c);
    return sz;
}

// Whether an encoding's name is of the family ("utf16" for UTF-16,
// UTF-16LE, utf_16be, ...).
bool isOfFamily(const std::string& name, const char* lpszFamily) {
    std::string folded;
    for (char c : name)
        if (c != '-' && c != '_')
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return folded.rfind(lpszFamily, 0) == 0;
}

// What the first bytes of a file say about its encoding, for a file that
// does not decode as the person said; nothing when the mark names the
// encoding already given.
std::string markHint(const unsigned char* p, size_t n, const std::string& encodingName) {
    auto hint = [&](const char* lpszFamily, const char* lpszText) {
        return isOfFamily(encodingName, lpszFamily) ? std::string() : std::string(lpszText);
    };
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
        return hint("utf32",
                    "; it begins with a UTF-32 byte-order mark: --encoding utf-32 reads it");
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        return hint("utf16",
                    "; it begins with a UTF-16 byte-order mark: --encoding utf-16 reads it");
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return hint("utf8", "; it begins with a UTF-8 byte-order mark: --encoding utf-8 reads it");
    return "";
}

constexpr int16_t kLacking = -1; // a character code page 850 has no place for
constexpr int16_t kInvalid = -2; // a byte that is no character

bool changesReading(unsigned char b) {
    return b < 0x20 || b == 0x7F || b == ',' || b == '"';
}

} // namespace

// ---- the characters code page 850 lacks ----------------------------------------

void LackingCharacters::add(char32_t c, uint64_t nLine) {
    ++nTotal_;
    const auto found = index_.find(c);
    if (found != index_.end()) {
        ++list_[found->second].nCount;
        return;
    }
    index_.emplace(c, list_.size());
    list_.push_back({c, 1, nLine});
}

std::string LackingCharacters::describe(size_t nMax) const {
    std::string s;
    for (size_t i = 0; i < list_.size() && i < nMax; ++i) {
        const Entry& e = list_[i];
        if (i > 0)
            s += ", ";
        s += describeCodePoint(e.c);
        s += e.nCount == 1 ? " on line " + std::to_string(e.nFirstLine)
                           : " " + std::to_string(e.nCount) + " times from line " +
                                 std::to_string(e.nFirstLine);
    }
    if (list_.size() > nMax)
        s += ", and " + std::to_string(list_.size() - nMax) + " more";
    return s;
}

// ---- the tables ---------------------------------------------------------------

class ToDos::Tables {
  public:
    explicit Tables(const Encoding& from) : dos(0x10000, kLacking) {
        const ByteTable page = *Encoding::dos().byteTable();
        for (size_t b = 256; b-- > 0;)
            if (page[b] != kNoCharacter && page[b] < 0x10000)
                dos[page[b]] = static_cast<int16_t>(b);
        if (const std::optional<ByteTable> t = from.byteTable()) {
            bSingleByte = true;
            bAsciiSame = true;
            for (size_t b = 0; b < 256; ++b) {
                codePoints[b] = (*t)[b];
                bytes[b] = (*t)[b] == kNoCharacter ? kInvalid : of((*t)[b]);
                bAsciiSame = bAsciiSame && (b >= 0x80 || bytes[b] == static_cast<int16_t>(b));
            }
        }
    }
    int16_t of(char32_t c) const { return c < 0x10000 ? dos[c] : kLacking; }

    std::vector<int16_t> dos; // code point below 0x10000 -> byte of code page 850
    bool bSingleByte = false;
    bool bAsciiSame = false; // the bytes below 0x80 stand for themselves
    int16_t bytes[256] = {};
    char32_t codePoints[256] = {};
};

char standInOption(const std::string& value, const std::string& command) {
    const std::string utf8 = platformArgumentAsUtf8(value);
    std::u32string text;
    const Decoded d =
        Encoding::find("utf-8")->decoder()->decode(utf8.data(), utf8.size(), true, &text);
    const ByteTable page = *Encoding::dos().byteTable();
    int nByte = -1;
    if (!d.bInvalid && text.size() == 1)
        for (size_t b = 0; b < 256; ++b)
            if (page[b] == text[0] && !changesReading(static_cast<unsigned char>(b)))
                nByte = static_cast<int>(b);
    if (nByte < 0)
        usageError(command, "--replace takes one character that code page 850 has and that is "
                            "no comma, quote or control character (such as ?), not '" +
                                utf8 + "'");
    return static_cast<char>(nByte);
}

// ---- the conversion -------------------------------------------------------------

ToDos::ToDos(const Encoding& from, char standIn, std::string shown)
    : from_(from), shown_(std::move(shown)), standIn_(standIn),
      tables_(std::make_unique<Tables>(from)) {
    if (!from_.isUtf8() && !tables_->bSingleByte)
        decoder_ = from_.decoder();
}

ToDos::~ToDos() = default;

void ToDos::failInvalid(const char* lpData, size_t nAt, uint64_t nLine) const {
    throw CommandError("cannot read " + shown_ + ": line " + std::to_string(nLine) + " is not " +
                       from_.name() + " text (the byte " +
                       hexByte(static_cast<unsigned char>(lpData[nAt])) + " at offset " +
                       std::to_string(nTaken_ + nAt) + ")" + hint_);
}

void ToDos::failAt(const unsigned char* p, size_t nAt) {
    nPieceLines_ += countLineFeeds(lpCounted_, static_cast<size_t>(p + nAt - lpCounted_));
    failInvalid(reinterpret_cast<const char*>(p), nAt, nLines_ + nPieceLines_ + 1);
}

void ToDos::lack(char32_t c, const unsigned char* p, size_t nAt) {
    nPieceLines_ += countLineFeeds(lpCounted_, static_cast<size_t>(p + nAt - lpCounted_));
    lpCounted_ = p + nAt;
    lacking_.add(c, nLines_ + nPieceLines_ + 1);
}

namespace {

// One part of a piece of UTF-8, converted on its own (on a helper thread
// for a large piece). It throws nothing: what it meets is noted for the
// owner, which tells it in order.
struct Utf8Part {
    const unsigned char* p = nullptr; // the piece
    size_t nBegin = 0;                // the part: [nBegin, nEnd) of the piece
    size_t nEnd = 0;
    bool bLast = false;    // a character cut off at nEnd is invalid
    char* lpOut = nullptr; // room for nEnd - nBegin bytes
    const int16_t* lpDos = nullptr;
    char standIn = '?';
    size_t nOut = 0;            // bytes written
    size_t nStop = 0;           // where it stopped: nEnd, or before a cut-off character
    size_t nInvalid = SIZE_MAX; // the offset of bytes that are no UTF-8
    std::vector<std::pair<char32_t, size_t>> lacking; // code point and offset
    bool bNoMemory = false;
};

void convertPart(Utf8Part& part) {
    const unsigned char* const p = part.p;
    const size_t n = part.nEnd;
    const int16_t* const dos = part.lpDos;
    char* const lpOut = part.lpOut;
    size_t i = part.nBegin;
    size_t o = 0;
    auto stop = [&](size_t nInvalid) {
        part.nOut = o;
        part.nStop = i;
        part.nInvalid = nInvalid;
    };
    while (i < n) {
        // A run of ASCII bytes, sixteen at a time: the output has room,
        // since no character takes fewer bytes there than here.
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lpOut + o), v);
            const int nHigh = _mm_movemask_epi8(v);
            if (nHigh != 0) {
                const int k = __builtin_ctz(static_cast<unsigned>(nHigh));
                i += static_cast<size_t>(k);
                o += static_cast<size_t>(k);
                break;
            }
            i += 16;
            o += 16;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            lpOut[o++] = static_cast<char>(c);
            ++i;
            continue;
        }
        // Two bytes, the letters of most Latin scripts: at once.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            const int16_t b = dos[static_cast<size_t>(c & 0x1F) << 6 | (p[i + 1] & 0x3F)];
            if (b >= 0) {
                lpOut[o++] = static_cast<char>(b);
                i += 2;
                continue;
            }
        }
        const Utf8Char u = utf8CharAt(p + i, n - i);
        if (u.kind == Utf8Char::INVALID)
            return stop(i);
        // The rest of a character cut off comes with the next piece,
        // unless there is none.
        if (u.kind == Utf8Char::CUT)
            return stop(part.bLast ? i : SIZE_MAX);
        const char32_t cp = u.cp;
        const size_t nLen = u.nLen;
        const int16_t b = cp < 0x10000 ? dos[cp] : -1;
        if (b < 0) {
            try {
                part.lacking.emplace_back(cp, i);
            } catch (const std::bad_alloc&) {
                part.bNoMemory = true;
            }
            lpOut[o++] = part.standIn;
        } else {
            lpOut[o++] = static_cast<char>(b);
        }
        i += nLen;
    }
    stop(SIZE_MAX);
}

// A piece is shared out among helper threads in parts of at least this
// many bytes, to at most kMostParts.
constexpr size_t kPartBytes = 1 << 18;
constexpr size_t kMostParts = 8;

} // namespace

size_t ToDos::convertUtf8(const unsigned char* p, size_t i, size_t n, bool bLast, char* lpOut,
                          size_t* lpnOut) {
    // Parts begin at a byte that begins a character (no continuation
    // byte); each before the last ends where the next begins, so that a
    // character cut off there is no UTF-8.
    const size_t nParts = std::max<size_t>(
        1, std::min<size_t>({(n - i) / kPartBytes, kMostParts, platformProcessorCount()}));
    std::vector<Utf8Part> parts(nParts);
    size_t nAt = i;
    for (size_t k = 0; k < nParts; ++k) {
        Utf8Part& part = parts[k];
        size_t nEnd = std::max(nAt, k + 1 == nParts ? n : i + (n - i) / nParts * (k + 1));
        while (nEnd < n && (p[nEnd] & 0xC0) == 0x80)
            ++nEnd;
        part.p = p;
        part.nBegin = nAt;
        part.nEnd = nEnd;
        part.bLast = k + 1 < nParts || bLast;
        part.lpOut = lpOut + (nAt - i);
        part.lpDos = tables_->dos.data();
        part.standIn = standIn_;
        nAt = nEnd;
    }
    if (nParts > 1 && !helpers_)
        helpers_ =
            std::make_unique<Helpers>(std::min<size_t>(kMostParts, platformProcessorCount()) - 1);
    if (nParts > 1)
        helpers_->run(nParts, [&parts](size_t k) { convertPart(parts[k]); });
    else
        convertPart(parts[0]);
    // In order: the characters lacking, the first bytes that are no UTF-8,
    // the output closed up.
    size_t o = 0;
    for (Utf8Part& part : parts) {
        if (part.bNoMemory)
            throw std::bad_alloc();
        for (const auto& [cp, nOffset] : part.lacking)
            lack(cp, p, nOffset);
        if (part.nInvalid != SIZE_MAX)
            failAt(p, part.nInvalid);
        std::memmove(lpOut + o, part.lpOut, part.nOut);
        o += part.nOut;
        if (part.nStop < part.nEnd) {
            *lpnOut = o;
            return part.nStop;
        }
    }
    *lpnOut = o;
    return n;
}

size_t ToDos::convertBytes(const unsigned char* p, size_t n, char* lpOut) {
    const Tables& t = *tables_;
    size_t i = 0;
    while (i < n) {
        if (t.bAsciiSame) {
            while (i + 16 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lpOut + i), v);
                const int nHigh = _mm_movemask_epi8(v);
                if (nHigh != 0) {
                    i += static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(nHigh)));
                    break;
                }
                i += 16;
            }
            if (i >= n)
                break;
        }
        const int16_t b = t.bytes[p[i]];
        if (b >= 0) {
            lpOut[i] = static_cast<char>(b);
        } else if (b == kLacking) {
            lack(t.codePoints[p[i]], p, i);
            lpOut[i] = standIn_;
        } else {
            failAt(p, i);
        }
        ++i;
    }
    return n;
}

size_t ToDos::convertText(const char* lpData, size_t n, bool bLast, std::string* lpOut) {
    text_.clear();
    const Decoded d = decoder_->decode(lpData, n, bLast, &text_);
    size_t i = 0;
    // A byte-order mark is the encoding's, not the text's.
    if (bStart_ && !text_.empty() && text_[0] == 0xFEFF)
        i = 1;
    const size_t nStart = lpOut->size();
    lpOut->resize(nStart + text_.size() - i);
    char* lpDst = lpOut->data() + nStart;
    uint64_t nLines = 0;
    for (; i < text_.size(); ++i) {
        const char32_t c = text_[i];
        nLines += c == U'\n';
        const int16_t b = tables_->of(c);
        if (b < 0) {
            lacking_.add(c, nLines_ + nLines + 1);
            *lpDst++ = standIn_;
        } else {
            *lpDst++ = static_cast<char>(b);
        }
    }
    if (d.bInvalid)
        failInvalid(lpData, d.nUsed, nLines_ + nLines + 1);
    nLines_ += nLines;
    if (!text_.empty())
        bStart_ = false;
    return d.nUsed;
}

size_t ToDos::convert(const char* lpData, size_t n, bool bLast, std::string* lpOut) {
    const auto* p = reinterpret_cast<const unsigned char*>(lpData);
    if (bStart_ && hint_.empty())
        hint_ = markHint(p, n, from_.name());
    size_t nUsed = 0;
    if (decoder_) {
        nUsed = convertText(lpData, n, bLast, lpOut);
    } else {
        lpCounted_ = p;
        nPieceLines_ = 0;
        size_t nSkip = 0;
        if (from_.isUtf8() && bStart_) {
            // A byte-order mark, or the start of one, waits for its end.
            static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
            const size_t nHave = std::min<size_t>(n, 3);
            if (std::memcmp(p, kMark, nHave) == 0 && n < 3 && !bLast)
                return 0;
            if (n >= 3 && std::memcmp(p, kMark, 3) == 0)
                nSkip = 3;
        }
        const size_t nStart = lpOut->size();
        lpOut->resize(nStart + n);
        char* lpDst = lpOut->data() + nStart;
        size_t nOut = 0;
        if (from_.isUtf8()) {
            nUsed = convertUtf8(p, nSkip, n, bLast, lpDst, &nOut);
        } else {
            nUsed = convertBytes(p, n, lpDst);
            nOut = nUsed;
        }
        lpOut->resize(nStart + nOut);
        nLines_ +=
            nPieceLines_ + countLineFeeds(lpCounted_, static_cast<size_t>(p + nUsed - lpCounted_));
        if (nUsed > 0)
            bStart_ = false;
    }
    nTaken_ += nUsed;
    return nUsed;
}
