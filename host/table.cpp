// table.cpp - column widths and padding.
#include "host/table.h"

#include "host/output.h"

#include <algorithm>

// For UTF-8, each byte that starts a character counts as one column: the two bytes 0xC3 0xA9 give
// 1.
size_t displayWidth(std::string_view text, bool bUtf8) {
    if (!bUtf8)
        return text.size();
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80; // continuation bytes take no column
    return n;
}

// Blanks are only counted in nPending and written when a nonempty cell follows, which keeps them
// off the end of the line. With widths 4 and 5, the second column to the right, "ab" owes 2 + 2
// blanks and "7" adds 4, so 8 stand between them. widths needs at least nColumns entries.
std::string alignedRow(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                       size_t nColumns, const std::vector<bool>& right, bool bUtf8) {
    std::string line;
    size_t nPending = 0; // blanks owed before the next text
    static const std::string kEmpty;
    for (size_t i = 0; i < nColumns; ++i) {
        const std::string& cell = i < cells.size() ? cells[i] : kEmpty;
        // The min keeps the unsigned subtraction from wrapping: a cell wider than its column gets
        // no padding.
        const size_t nPad = widths[i] - std::min(widths[i], displayWidth(cell, bUtf8));
        const bool bRight = i < right.size() && right[i];
        if (i > 0)
            nPending += 2;
        if (bRight)
            nPending += nPad;
        if (!cell.empty()) {
            line.append(nPending, ' ');
            line += cell;
            nPending = 0;
        }
        if (!bRight)
            nPending += nPad;
    }
    line += '\n';
    return line;
}

void TextTable::alignRight(size_t column) {
    // The flags reach only as far as the last column set; alignedRow takes columns beyond them as
    // left-aligned.
    if (right_.size() <= column)
        right_.resize(column + 1, false);
    right_[column] = true;
}

void TextTable::print(Output& out) const {
    // The longest row sets the column count, so measure never indexes past widths even when a row
    // has more cells than the header.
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
        out.put(alignedRow(row, widths, nColumns, right_, bUtf8_));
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
