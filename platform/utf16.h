// utf16.h - code points as the UTF-16 units of the system's wide strings.
#pragma once

#include "platform/win32.h"

#include <vector>

// Appends c (at most U+10FFFF, no surrogate) to *lpWide: one unit, or a
// surrogate pair above U+FFFF.
inline void appendUtf16(char32_t c, std::vector<WCHAR>* lpWide) {
    if (c >= 0x10000) {
        lpWide->push_back(static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10)));
        lpWide->push_back(static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        lpWide->push_back(static_cast<WCHAR>(c));
    }
}
