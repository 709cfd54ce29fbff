// line_check.cpp - one pass over the bytes of a file.
#include "host/line_check.h"

#include <fstream>
#include <vector>

bool linesAreRecords(const std::string& path, bool bCommaMode, long* lpnLines) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const char delimiter = bCommaMode ? ',' : '\t';
    std::vector<char> chunk(1 << 16);
    bool bAtLineStart = true; // nothing of the current line read yet
    bool bLineHasData = false;
    char pairOf = 0; // the line end just read, which its partner may follow
    long nLines = 0;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const size_t n = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '"')
                return false;
            if (c == '\r' || c == '\n') {
                // CR LF and LF CR end one line together.
                if (pairOf != 0 && c != pairOf) {
                    pairOf = 0;
                    continue;
                }
                // Any other line end right after one makes an empty line.
                if (bAtLineStart || !bLineHasData)
                    return false;
                bAtLineStart = true;
                bLineHasData = false;
                pairOf = c;
                ++nLines;
                continue;
            }
            pairOf = 0;
            bAtLineStart = false;
            if (c != delimiter && !(bCommaMode && c == ' '))
                bLineHasData = true;
        }
    }
    // A last line without a line end is read as a record too, and the
    // engine counts it as a line.
    if (!bAtLineStart && bLineHasData)
        ++nLines;
    if (lpnLines)
        *lpnLines = nLines;
    return nLines > 0 && (bAtLineStart || bLineHasData);
}
