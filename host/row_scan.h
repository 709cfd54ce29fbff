// row_scan.h - the rows of a DOS file as the engine reads them, counted by
// the command itself in one pass: the reading rules cut fields and rows,
// and the engine passes over what the person should know about (rows
// without data, and in comma mode the blanks before a field). The counts
// go into convert's summary and the checks of --strict; `count` reports
// them.
#pragma once

#include "host/transcode.h"
#include "platform/leadbyte.h"

#include <cstdint>
#include <string>

// The largest number of fields a row may have: field numbers are 16-bit.
constexpr uint64_t kMaxFields = 32767;

struct RowCounts {
    uint64_t nRows = 0;       // rows, as the reading rules cut them
    uint64_t nDataRows = 0;   // rows with a non-empty field: the records
    uint64_t nPassedOver = 0; // rows without one, which the engine passes over
    uint64_t nBlankCut = 0;   // fields whose leading blanks the engine drops
    uint64_t nMaxFields = 0;  // fields of the widest row
    uint64_t nLines = 0;      // lines of the file
    // Where the first of each stands (lines from 1; 0 when there is none).
    uint64_t nFirstPassedOverLine = 0;
    uint64_t nFirstBlankCutLine = 0;
    // The first row with more than kMaxFields fields: its line, its number
    // among the rows with data (0 when it has none) and its fields.
    uint64_t nWideRowLine = 0;
    uint64_t nWideRowRecord = 0;
    uint64_t nWideRowFields = 0;
};

class RowScanner {
  public:
    // bCommaMode: the comma separates fields and leading blanks are
    // dropped; otherwise the TAB does and blanks are data. Lead bytes are
    // those of the ANSI code page, as the engine takes them.
    RowScanner(bool bCommaMode, const LeadByteTable& lead);

    void feed(const char* lpData, size_t n);
    // The counts, once the whole file has been fed.
    const RowCounts& finish();
    // The rows ended so far.
    uint64_t rowsSoFar() const { return counts_.nRows; }

  private:
    enum class State : uint8_t { FieldStart, Quoted, QuoteInQuoted, Unquoted };
    enum Class : uint8_t { kText, kDelim, kCr, kLf, kQuote, kBlank, kLead };

    void endField();
    void endRow();

    Class classOf_[256];
    bool isRunText_[256]; // text wherever it stands in a field
    State state_ = State::FieldStart;
    bool bTrail_ = false;       // the byte before was a lead byte
    unsigned char partner_ = 0; // the byte that would pair with the line end just read
    bool bFieldText_ = false;
    bool bBlanksCut_ = false;
    bool bRowData_ = false;
    bool bLastWasCr_ = false; // for counting lines
    bool bMidLine_ = false;   // the last byte ended no line
    uint64_t nRowFields_ = 0;
    uint64_t nLine_ = 1;     // the line of the next byte
    uint64_t nRowLine_ = 1;  // the line the row began on
    uint64_t nByteLine_ = 1; // the line of the byte being read
    RowCounts counts_;
};

// Scans a whole file; throws CommandError naming shown when it cannot be read.
RowCounts scanRows(const std::string& path, const std::string& shown, bool bCommaMode,
                   const ByteProgress& progress);

// Whether the first row of the file holds data; false also for an empty
// file. Reads no further than that row.
bool firstRowHasData(const std::string& path, const std::string& shown, bool bCommaMode);
