// reading.h - the reading exports called as a host calls them, each answer
// checked against the rules every answer must keep.
#pragma once

#include "session.h"

#include <cstdint>
#include <string>
#include <vector>

struct Field {
    int16_t wFieldNum;
    std::string text;
    bool operator==(const Field&) const = default;
};
using Record = std::vector<Field>;

struct RecordAnswer {
    int16_t status;
    int16_t wPercent; // -1 when not written
    Record fields;
};

// What the checks need to know of the file being read.
struct FileFacts {
    size_t size = 0;
    bool bHasZero = false; // a byte 0 may stand inside a field's text
    // The file holds at least 32,767 delimiters: a row may have more fields
    // than a field number counts.
    bool bMayBeWide = false;

    explicit FileFacts(const std::string& bytes);
    FileFacts() = default;
};

// getMapInfoFAE; the number of fields reported. False when the session
// failed (under an explained failure).
bool readMap(Session& s, const FileFacts& facts, bool bNames, int* lpFields);

// getRecordFAE in one mode. False when the session failed.
bool readRecord(Session& s, const FileFacts& facts, int16_t wMode, int16_t wRecord,
                RecordAnswer& out);
