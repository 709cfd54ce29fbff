// json.cpp - escaping for JSON string literals.
#include "host/json.h"

#include <cstdio>

std::string jsonString(std::string_view text, bool bBytes) {
    std::string s;
    s.reserve(text.size() + 2);
    s += '"';
    // Unsigned, so that a byte such as 0xE9 compares as 233; as a negative char it would fall
    // under the 0x20 test.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            s += "\\\"";
            break;
        case '\\':
            s += "\\\\";
            break;
        case '\n':
            s += "\\n";
            break;
        case '\r':
            s += "\\r";
            break;
        case '\t':
            s += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F || (bBytes && c >= 0x80)) {
                char sz[8];
                std::snprintf(sz, sizeof sz, "\\u%04X", c);
                s += sz;
            } else {
                s += static_cast<char>(c);
            }
        }
    }
    s += '"';
    return s;
}
