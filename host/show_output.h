// show_output.h - the forms sepatext show writes: an aligned table, one
// JSON object, or JSON lines.
#pragma once

#include "host/records.h"

#include <memory>
#include <string>
#include <vector>

struct ShowHeader {
    std::string path;
    uint32_t lFormat; // as recognized
    bool bNamesInFirstRow;
    const std::vector<MapField>* lpFields;
};

class ShowOutput {
  public:
    virtual ~ShowOutput() = default;
    virtual void begin(const ShowHeader& header) = 0;
    // nRecord: the record's number, from 1.
    virtual void record(long nRecord, const RecordBuffer& record) = 0;
    virtual void end() = 0;
};

// bRaw: texts keep the file's bytes instead of being converted to UTF-8.
std::unique_ptr<ShowOutput> makeTableOutput(bool bRaw);
std::unique_ptr<ShowOutput> makeJsonOutput(bool bRaw);
std::unique_ptr<ShowOutput> makeJsonLinesOutput(bool bRaw);

// A field's text for a table cell: line breaks, TABs and other control
// bytes as escapes (\r \n \t \xNN, a backslash doubled), converted to
// UTF-8 unless bRaw, cut to kMaxCellWidth columns.
constexpr size_t kMaxCellWidth = 40;
std::string cellText(std::string_view text, bool bRaw);
