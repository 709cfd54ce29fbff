// file_text.cpp - the padding of the files the reading targets read: short
// lines, a long field or a long quoted field that end around the stream
// buffer's end, so that short inputs reach the refill and the growth of
// the field buffer.
#include "file_text.h"

std::string fileText(const FuzzRun& run) {
    const char* lpszLine = run.has(FUZZ_TAB) ? "ab\tcd\r\n" : "ab,cd\r\n";
    std::string pad;
    switch (run.padding) {
    case Padding::None:
        return run.text;
    case Padding::Lines:
        while (pad.size() + 7 <= run.uPadTo)
            pad += lpszLine;
        break;
    case Padding::LongField:
        pad = lpszLine; // a first line that the sniffer recognizes
        break;
    case Padding::LongQuoted:
        pad = lpszLine;
        pad += '"';
        break;
    }
    pad.resize(run.uPadTo, 'x');
    return pad + run.text;
}
