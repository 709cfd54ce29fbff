// bytes.h - the bytes the reading rules look at, the classes the stream
// gives them, and what the delimiter mode decides.
#pragma once

#include <cstdint>

namespace reading {

inline constexpr uint8_t TAB = '\t';
inline constexpr uint8_t LF = '\n';
inline constexpr uint8_t CR = '\r';
inline constexpr uint8_t BLANK = ' ';
inline constexpr uint8_t QUOTE = '"';
inline constexpr uint8_t COMMA = ',';
// The DOS end-of-file mark.
inline constexpr uint8_t DOS_EOF = 26;

// The largest field number a FieldValue or FieldInfo can carry.
inline constexpr uint32_t MAX_FIELD_NUM = INT16_MAX;

// The other half of a CR LF or LF CR pair.
constexpr uint8_t pairOf(uint8_t lineEnd) {
    return lineEnd == CR ? LF : CR;
}

} // namespace reading

// Character classes of single bytes (TextStream::abClass).
enum : uint8_t {
    CC_LEAD = 1,  // lead byte of the ANSI code page
    CC_LINE = 2,  // CR or LF
    CC_QUOTE = 4, // double quote
    CC_COMMA = 8,
    CC_TAB = 16,
};

namespace reading {

// What the delimiter mode decides.
struct Rules {
    bool commaMode;    // blanks before a field are dropped
    uint8_t delim;     // TAB or COMMA
    uint8_t plainStop; // CC_* classes that end an unquoted run of bytes
};

inline constexpr Rules kTabRules = {false, TAB, CC_LEAD | CC_LINE | CC_TAB};
inline constexpr Rules kCommaRules = {true, COMMA, CC_LEAD | CC_LINE | CC_COMMA};

// Line ends as the rules count them: CR, LF, CR LF and LF CR each end one
// line, wherever they stand. For messages that name a line of a file; the
// rows themselves are cut by the row loop alone.
class LineCounter {
  public:
    // Counts the line ends of the next n bytes of the file.
    uint64_t feed(const uint8_t* p, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t b = p[i];
            if (b != CR && b != LF) {
                pending_ = 0;
                continue;
            }
            if (b == pending_) { // the second half of a pair
                pending_ = 0;
                continue;
            }
            ++lines_;
            pending_ = pairOf(b);
        }
        return lines_;
    }
    uint64_t lineEnds() const { return lines_; }

  private:
    uint64_t lines_ = 0;
    uint8_t pending_ = 0; // the byte that would pair with the last line end
};

} // namespace reading
