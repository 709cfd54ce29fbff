// quoting.h - when a written field or name must be enclosed in double
// quotes.
//
// Tab mode encloses a text when it holds TAB, LF, CR, a double quote or a
// comma, or begins or ends with a blank; comma mode encloses every supplied
// text. The whole text up to its zero is judged. Characters are stepped as
// the reader steps them: a lead byte of the ANSI code page and the byte
// after it are one character that matches none of these; a lead byte right
// before the zero stands alone.
#pragma once

#include "delimfae/reading/bytes.h"

#include <cstdint>

namespace quoting {

inline constexpr uint8_t BLANK = ' ';
inline constexpr uint8_t QUOTE = '"';

// The classes (TextStream::abClass) of the bytes that force quotes in tab
// mode wherever they stand.
inline constexpr uint8_t FORCES_QUOTES = CC_LINE | CC_QUOTE | CC_COMMA | CC_TAB;

// True when a character of the text from p on (p at a character boundary)
// forces quotes, or its last character is a blank. With a first character
// that is not a blank this is the whole rule.
inline bool tailNeedsQuotes(const uint8_t* p, const uint8_t* abClass) {
    bool bLastBlank = false;
    for (;;) {
        const uint8_t b = *p;
        if (b == 0)
            return bLastBlank;
        const uint8_t c = abClass[b];
        if (c & FORCES_QUOTES)
            return true;
        if ((c & CC_LEAD) && p[1] != 0) {
            p += 2;
            bLastBlank = false;
        } else {
            ++p;
            bLastBlank = b == BLANK;
        }
    }
}

} // namespace quoting
