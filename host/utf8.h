// utf8.h - one UTF-8 character taken apart, for the decoders that read
// UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>

struct Utf8Char {
    enum Kind : uint8_t {
        CHAR,    // a whole character: cp, nLen bytes
        CUT,     // the bytes end inside a character that is valid so far
        INVALID, // no character: a bad first or following byte, an overlong
                 // form, a surrogate or a code point past U+10FFFF
    } kind;
    char32_t cp;
    size_t nLen;
};

// The character at p, whose first byte is 0x80 or more; n bytes follow p.
inline Utf8Char utf8CharAt(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    size_t nLen;
    char32_t cp;
    char32_t cpMin;
    if (c >= 0xC2 && c <= 0xDF) {
        nLen = 2, cp = c & 0x1F, cpMin = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nLen = 3, cp = c & 0x0F, cpMin = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLen = 4, cp = c & 0x07, cpMin = 0x10000;
    } else {
        return {Utf8Char::INVALID, 0, 0};
    }
    size_t k = 1;
    for (; k < nLen && k < n; ++k) {
        const unsigned char t = p[k];
        if ((t & 0xC0) != 0x80)
            return {Utf8Char::INVALID, 0, 0};
        cp = (cp << 6) | (t & 0x3F);
    }
    if (k < nLen)
        return {Utf8Char::CUT, 0, 0};
    if (cp < cpMin || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {Utf8Char::INVALID, 0, 0};
    return {Utf8Char::CHAR, cp, nLen};
}
