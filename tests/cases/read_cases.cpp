// read_cases.cpp - the table of reading cases, read from the text the
// build embeds (read_cases_text.h, made from read_cases.txt).
#include "read_cases.h"

#include "read_cases_text.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw std::runtime_error("read_cases.txt: bad hex digit");
}

// The text of a quoted string in C escapes.
std::string unquote(const std::string& s) {
    const size_t open = s.find('"');
    const size_t close = s.rfind('"');
    if (open == std::string::npos || close <= open)
        throw std::runtime_error("read_cases.txt: a string without quotes: " + s);
    std::string out;
    for (size_t i = open + 1; i < close; ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
            break;
        default:
            out += e; // \" and \\ stand for themselves
        }
    }
    return out;
}

std::vector<ReadCase> parse() {
    std::vector<ReadCase> cases;
    std::vector<std::string> modes;
    std::istringstream in(kReadCasesText);
    std::string line;
    auto flush = [&] {
        if (cases.empty() || modes.empty())
            return;
        ReadCase c = cases.back();
        cases.pop_back();
        for (const std::string& m : modes) {
            ReadCase one = c;
            one.bComma = m == "csv";
            if (modes.size() > 1)
                one.name += one.bComma ? " (comma mode)" : " (tab mode)";
            cases.push_back(one);
        }
        modes.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            flush();
            ReadCase c;
            c.name = line.substr(1, line.find(']') - 1);
            cases.push_back(c);
            continue;
        }
        const std::string key = line.substr(0, line.find(' '));
        const std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        ReadCase& c = cases.back();
        if (key == "mode")
            modes = rest == "both" ? std::vector<std::string>{"csv", "tsv"}
                                   : std::vector<std::string>{rest};
        else if (key == "bytes")
            c.bytes = unquote(rest);
        else if (key == "row")
            c.rows.push_back(unquote(rest));
        else if (key == "passed")
            c.nPassed = static_cast<uint32_t>(std::atoi(rest.c_str()));
        else if (key == "blanks")
            c.nBlanks = static_cast<uint32_t>(std::atoi(rest.c_str()));
        else if (key == "ends-file")
            c.bEndsFile = true;
        else
            throw std::runtime_error("read_cases.txt: unknown line: " + line);
    }
    flush();
    return cases;
}

} // namespace

const std::vector<ReadCase>& readCases() {
    static const std::vector<ReadCase> cases = parse();
    return cases;
}

PlacedCase placeCase(const ReadCase& c, unsigned nOffset) {
    const char delim = c.bComma ? ',' : '\t';
    PlacedCase p;
    // One plain row of two fields, 40 + nOffset bytes with its line end.
    const std::string first(36 + nOffset, 'p');
    p.bytes = first + delim + "q\r\n";
    p.rows.push_back("1=" + first + "|2=q");
    p.nStart = p.bytes.size();
    p.bytes += c.bytes;
    p.nEnd = p.bytes.size();
    p.rows.insert(p.rows.end(), c.rows.begin(), c.rows.end());
    if (!c.bEndsFile) {
        for (int i = 0; i < 2; ++i) {
            const std::string text(30, static_cast<char>('s' + i));
            p.bytes += text + delim + "u\r\n";
            p.rows.push_back("1=" + text + "|2=u");
        }
    }
    return p;
}
