// to_dos.h - text of another encoding turned into the engine's text (code
// page 850), a piece at a time. Line ends stay as they stand: the engine
// reads CR, LF and CR LF alike, and a line break inside a quoted field is
// data that keeps its bytes. A byte-order mark at the start is dropped. A
// character code page 850 lacks is counted, and written as the stand-in
// the person chose or as '?'.
#pragma once

#include "host/encoding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Helpers;

// The characters code page 850 lacks, as they were met: each with how
// often it came and the line it came first on.
class LackingCharacters {
  public:
    void add(char32_t c, uint64_t nLine);
    bool empty() const { return list_.empty(); }
    uint64_t total() const { return nTotal_; }
    size_t distinct() const { return list_.size(); }
    // "U+20AC '€' 12 times from line 3, U+2019 '’' on line 7": the first
    // nMax of them, then how many more there are.
    std::string describe(size_t nMax) const;

  private:
    struct Entry {
        char32_t c;
        uint64_t nCount;
        uint64_t nFirstLine;
    };
    std::vector<Entry> list_;
    std::unordered_map<char32_t, size_t> index_;
    uint64_t nTotal_ = 0;
};

// The byte --replace names: one character code page 850 has that changes
// no field or row (no delimiter, quote, line end or control character).
// A UsageError naming command otherwise.
char standInOption(const std::string& value, const std::string& command);

class ToDos {
  public:
    // standIn: the byte written for a character code page 850 lacks;
    // shown names the input in messages.
    ToDos(const Encoding& from, char standIn, std::string shown);
    ~ToDos();

    // Converts the next piece of the input, [lpData, lpData + n), and
    // appends the engine's bytes to *lpOut. Returns the bytes taken: a
    // character cut off at the end of the piece is left for the next one
    // (bLast: there is none, and the whole piece is taken). Throws
    // CommandError naming the line and the offset of bytes that are no
    // character of the encoding.
    size_t convert(const char* lpData, size_t n, bool bLast, std::string* lpOut);

    const LackingCharacters& lacking() const { return lacking_; }
    // Bytes of the input taken so far.
    uint64_t taken() const { return nTaken_; }

  private:
    class Tables;

    // From byte i of [p, p + n); *lpnOut: the bytes written.
    size_t convertUtf8(const unsigned char* p, size_t i, size_t n, bool bLast, char* lpOut,
                       size_t* lpnOut);
    size_t convertBytes(const unsigned char* p, size_t n, char* lpOut);
    size_t convertText(const char* lpData, size_t n, bool bLast, std::string* lpOut);
    [[noreturn]] void failInvalid(const char* lpData, size_t nAt, uint64_t nLine) const;
    // The same at byte nAt of a piece read by a fast path.
    [[noreturn]] void failAt(const unsigned char* p, size_t nAt);
    void lack(char32_t c, const unsigned char* p, size_t nAt);

    Encoding from_;
    std::string shown_;
    char standIn_;
    std::unique_ptr<Tables> tables_;
    std::unique_ptr<TextDecoder> decoder_; // where no fast path serves
    std::unique_ptr<Helpers> helpers_;     // for the parts of a large piece
    std::u32string text_;
    LackingCharacters lacking_;
    uint64_t nTaken_ = 0;
    uint64_t nLines_ = 0; // line feeds before the piece in hand
    // Line feeds counted in the piece in hand up to nCountedTo.
    const unsigned char* lpCounted_ = nullptr;
    uint64_t nPieceLines_ = 0;
    bool bStart_ = true;
    std::string hint_;
};
