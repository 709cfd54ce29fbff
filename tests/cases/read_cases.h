// read_cases.h - the table of reading cases (read_cases.txt), for the
// tests of the engine, of the reading core and of the sepatext command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ReadCase {
    std::string name;
    std::string bytes;
    bool bComma = true;
    std::vector<std::string> rows; // the rows with data, "1=red|3=blue"
    uint32_t nPassed = 0;          // rows without data passed over
    uint32_t nBlanks = 0;          // fields that lost leading blanks
    bool bEndsFile = false;        // nothing may follow the bytes
};

// Every case of the table; a case of both modes comes once in each, its
// name followed by " (comma mode)" or " (tab mode)".
const std::vector<ReadCase>& readCases();

// A case behind a prefix and, unless it ends the file, before plain rows.
struct PlacedCase {
    std::string bytes;
    std::vector<std::string> rows; // the prefix's, the case's and the trailer's
    size_t nStart = 0;             // where the case's bytes begin
    size_t nEnd = 0;               // and end
};

// The offsets a case is placed at: every offset of a 32-byte window.
inline constexpr unsigned kWindowOffsets = 32;

// The case behind one plain row that puts its first byte at offset
// nOffset of the second 32-byte window or a later one (counted from the
// start of the file), followed by plain rows long enough for the quick
// path to take the case's last row before the end of the file.
PlacedCase placeCase(const ReadCase& c, unsigned nOffset);
