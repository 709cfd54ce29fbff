// table.cpp - column widths and padding.
#include "host/table.h"

#include "host/output.h"

#include <algorithm>

size_t displayWidth(std::string_view text, bool bUtf8) {
    if (!bUtf8)
        return text.size();
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80; // continuation bytes take no column
    return n;
}

void TextTable::alignRight(size_t column) {
    if (right_.size() <= column)
        right_.resize(column + 1, false);
    right_[column] = true;
}

void TextTable::print(Output& out) const {
    size_t nColumns = header_.size();
    for (const auto& r : rows_)
        nColumns = std::max(nColumns, r.size());
    std::vector<size_t> widths(nColumns, 0);
    auto measure = [&](const std::vector<std::string>& row) {
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i], bUtf8_));
    };
    measure(header_);
    for (const auto& r : rows_)
        measure(r);

    auto printRow = [&](const std::vector<std::string>& row) {
        std::string line;
        size_t pending = 0; // blanks owed before the next text
        for (size_t i = 0; i < nColumns; ++i) {
            const std::string empty;
            const std::string& cell = i < row.size() ? row[i] : empty;
            const size_t pad = widths[i] - displayWidth(cell, bUtf8_);
            const bool bRight = i < right_.size() && right_[i];
            if (i > 0)
                pending += 2;
            if (bRight)
                pending += pad;
            if (!cell.empty()) {
                line.append(pending, ' ');
                line += cell;
                pending = 0;
            }
            if (!bRight)
                pending += pad;
        }
        line += '\n';
        out.put(line);
    };
    if (!header_.empty()) {
        printRow(header_);
        std::vector<std::string> rule;
        for (size_t w : widths)
            rule.emplace_back(w, '-');
        printRow(rule);
    }
    for (const auto& r : rows_)
        printRow(r);
}
