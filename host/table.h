// table.h - an aligned text table for a terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Output;

// Display width of a text: code points for UTF-8, bytes otherwise.
size_t displayWidth(std::string_view text, bool bUtf8);

// One line of an aligned table, its end included: the first nColumns
// cells, each padded to its width (to the left where right says so), two
// blanks apart, no blanks at the end. Missing cells are empty.
std::string alignedRow(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                       size_t nColumns, const std::vector<bool>& right, bool bUtf8);

class TextTable {
  public:
    // bUtf8: the cells hold UTF-8 (else single-byte text, one column a byte).
    explicit TextTable(bool bUtf8) : bUtf8_(bUtf8) {}

    void setHeader(std::vector<std::string> cells) { header_ = std::move(cells); }
    void addRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    // Numbers read better aligned to the right.
    void alignRight(size_t column);

    // The header, a line of dashes under it, then the rows; columns two
    // blanks apart, no blanks at the end of a line.
    void print(Output& out) const;

  private:
    bool bUtf8_;
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<bool> right_;
};
