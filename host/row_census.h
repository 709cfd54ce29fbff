// row_census.h - what the engine's reading rules do with the rows of a DOS
// file, counted in one pass of the reading core the engine reads with
// (core_file.h): the records, the rows without data the engine passes over,
// the fields whose leading blanks comma mode drops, the widest row. The
// figures go into count, convert's summary and the checks of --strict.
#pragma once

#include "host/transcode.h"

#include <cstdint>
#include <string>

struct RowCounts {
    uint64_t nRows = 0;       // rows, as the reading rules cut them
    uint64_t nDataRows = 0;   // rows with a non-empty field: the records
    uint64_t nPassedOver = 0; // rows without one, which the engine passes over
    uint64_t nBlankCut = 0;   // fields whose leading blanks the engine drops
    uint64_t nMaxFields = 0;  // fields of the widest row
    // The line (from 1) where the first of each stands; 0 when there is none.
    uint64_t nFirstPassedOverLine = 0;
    uint64_t nFirstBlankCutLine = 0;
    // The first row with more fields than a field number can count: its
    // line, its number among the rows with data (0 when it has none) and
    // its fields.
    uint64_t nWideRowLine = 0;
    uint64_t nWideRowRecord = 0;
    uint64_t nWideRowFields = 0;
};

// Counts the rows of the whole file; throws CommandError naming shown when
// it cannot be read.
RowCounts countRows(const std::string& path, const std::string& shown, bool bCommaMode,
                    const ByteProgress& progress);

// Whether the first row of the file holds data; false also for an empty
// file. Reads no further than that row.
bool firstRowHasData(const std::string& path, const std::string& shown, bool bCommaMode);
