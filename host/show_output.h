// show_output.h - the forms sepatext show writes: an aligned table, one
// JSON object, or JSON lines. Each writes records as they come: the table
// takes its column widths from a bounded window of the first records.
#pragma once

#include "host/fields.h"
#include "host/records.h"

#include <memory>
#include <string>
#include <vector>

struct ShowHeader {
    std::string shown; // the file as the person named it
    uint32_t lFormat;  // as read
    bool bNamesInFirstRow;
    const std::vector<MapField>* lpMap; // the field map; null when it was not read
    const FieldNames* lpNames;
    // The fields shown, by number; empty: every field of each record.
    std::vector<int> columns;
};

class ShowOutput {
  public:
    virtual ~ShowOutput() = default;
    virtual void begin(const ShowHeader& header) = 0;
    // nRecord: the record's number, from 1.
    virtual void record(long nRecord, const RecordBuffer& record) = 0;
    // bMore: records follow that were not shown.
    virtual void end(bool bMore) = 0;
};

struct TableOptions {
    bool bRaw = false;        // the file's bytes rather than UTF-8
    bool bMap = false;        // the field map before the records
    size_t nCellWidth = 40;   // a longer field is cut
    bool bWidthGiven = false; // nCellWidth is the person's (--width)
    int nScreenColumns = 0;   // the terminal's width to fit; 0: no fitting
    bool bAllColumns = false; // every column, also past the terminal's width
};

std::unique_ptr<ShowOutput> makeTableOutput(const TableOptions& options);
// bRaw: texts keep the file's bytes; bNames: values are keyed by the
// fields' names rather than their numbers.
std::unique_ptr<ShowOutput> makeJsonOutput(bool bRaw, bool bNames);
std::unique_ptr<ShowOutput> makeJsonLinesOutput(bool bRaw, bool bNames);

// A field's text for a table cell: line breaks, TABs and other control
// bytes as escapes (\r \n \t \xNN, a backslash doubled), converted to
// UTF-8 unless bRaw, cut to nWidth columns.
std::string cellText(std::string_view text, bool bRaw, size_t nWidth);
