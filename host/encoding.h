// encoding.h - the character encodings of the files the command reads and
// writes (--encoding, --out-encoding), by the names iconv gives them:
// utf-8, utf-16 and utf-32 (with or without le/be), us-ascii, latin1, the
// code pages of one or two bytes a character (cp850, cp1252, iso-8859-15,
// koi8-r, shift_jis, ...) and every further encoding the system converts
// (gb18030, euc-jp, utf-7, ...: on Linux those of iconv, on Windows its
// code pages). Text moves between them as Unicode code points.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

struct Decoded {
    size_t nUsed;  // bytes taken
    bool bInvalid; // it stopped at bytes that are no character
};

class TextDecoder {
  public:
    virtual ~TextDecoder() = default;
    // Appends to *lpOut the code points of the whole characters at the
    // start of [lpData, lpData + n). It stops before an incomplete character
    // at the end, unless bLast, when such a character is invalid too.
    virtual Decoded decode(const char* lpData, size_t n, bool bLast, std::u32string* lpOut) = 0;
};

class TextEncoder {
  public:
    virtual ~TextEncoder() = default;
    // Appends the bytes of [lpText, lpText + n) to *lpOut; returns how many
    // code points it took, fewer than n when lpText[result] has no place in
    // the encoding.
    virtual size_t encode(const char32_t* lpText, size_t n, std::string* lpOut) = 0;
    // Appends what ends the text: the return of a stateful encoding
    // (utf-7, iso-2022-jp) to its first state.
    virtual void finish(std::string* lpOut) {}
};

// The code point of each byte of a single-byte encoding; kNoCharacter
// for a byte that is none.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
using ByteTable = std::array<char32_t, 256>;

class Encoding {
  public:
    // The encoding of a name; none when the name is unknown or names an
    // encoding the command cannot convert.
    static std::optional<Encoding> find(const std::string& name);
    // Code page 850, the engine's.
    static Encoding dos();

    // The name as the person gave it.
    const std::string& name() const { return name_; }
    // Code page 850 itself: its bytes pass unchanged.
    bool isDos() const { return kind_ == Kind::CodePage && uCodePage_ == 850; }
    // Every character of code page 850 has a place in it.
    bool holdsAllOfDos() const;
    // UTF-8 itself.
    bool isUtf8() const { return kind_ == Kind::Utf8; }
    // Each byte is a character of its own: the table of their code points.
    std::optional<ByteTable> byteTable() const;
    // Text of ASCII bytes alone reads as those characters: a file whose
    // bytes are all below 0x80 holds the same text in this encoding and in
    // code page 850.
    bool readsAsciiAsItself() const;

    std::unique_ptr<TextDecoder> decoder() const;
    // For utf-16 and utf-32 without an order named, the encoder begins
    // with a byte-order mark and writes little-endian units.
    std::unique_ptr<TextEncoder> encoder() const;

  private:
    enum class Kind {
        Utf8,
        Utf16,
        Utf16LE,
        Utf16BE,
        Utf32,
        Utf32LE,
        Utf32BE,
        Ascii,
        Latin1,
        CodePage, // of one or two bytes a character, through the Win32 subset
        System    // any other the system converts, by name
    };
    // A form of UTF-16 or UTF-32: its unit's bytes, its byte order, and
    // whether a byte-order mark is looked for and written.
    bool unitForm(size_t* lpnBytes, bool* lpbBig, bool* lpbMark) const;
    Encoding(Kind kind, unsigned uCodePage, std::string name)
        : kind_(kind), uCodePage_(uCodePage), name_(std::move(name)) {}

    Kind kind_;
    unsigned uCodePage_;
    std::string name_;
};

// "U+00E9 'é'" for messages: a code point and, when it can be shown, the
// character itself.
std::string describeCodePoint(char32_t c);
// Code point c appended to *lpOut as UTF-8.
void appendUtf8(char32_t c, std::string* lpOut);
