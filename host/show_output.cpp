// show_output.cpp - the table and JSON forms of sepatext show.
#include "host/show_output.h"

#include "host/import.h"
#include "host/json.h"
#include "host/output.h"
#include "host/table.h"
#include "host/text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

void put(std::string_view s) {
    standardOutput().put(s);
}

// A cell cut to nWidth columns, the cut marked with "...".
std::string cutToWidth(const std::string& cell, size_t nWidth, bool bUtf8) {
    // A width of 10 keeps 7 columns and the three dots; at 3 or less there is no room for the
    // mark, and the text is cut without it.
    if (displayWidth(cell, bUtf8) <= nWidth)
        return cell;
    const size_t nKeep = nWidth > 3 ? nWidth - 3 : nWidth;
    size_t nCols = 0;
    size_t i = 0;
    for (; i < cell.size(); ++i) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character. Only starting bytes are
        // counted and only they can end the loop, so no character is split.
        const bool bStart = !bUtf8 || (static_cast<unsigned char>(cell[i]) & 0xC0) != 0x80;
        if (bStart && nCols++ == nKeep)
            break;
    }
    return cell.substr(0, i) + (nWidth > 3 ? "..." : "");
}

// The largest number of the columns the header knows of.
int knownColumns(const ShowHeader& h) {
    if (!h.columns.empty())
        return static_cast<int>(h.columns.size());
    // Either source may know more fields than the other, so the larger figure counts. With neither
    // it is 0, and the table learns its columns from the records.
    int n = h.lpNames->hasNamesRow() ? h.lpNames->namedCount() : 0;
    if (h.lpMap)
        n = std::max(n, static_cast<int>(h.lpMap->size()));
    return n;
}

// The field shown in column k (from 1).
int fieldOfColumn(const ShowHeader& h, int k) {
    // With the selection 5, 2 column 1 shows field 5 and column 2 field 2; without one, column and
    // field numbers are the same.
    return h.columns.empty() ? k : h.columns[static_cast<size_t>(k) - 1];
}

// The table on text output. begin prints the heading at once; record holds rows back in a window
// until layOut has taken the column widths from them, and from then on prints each row as it
// comes. end lays out a window that never filled, so short files are printed only there.
class TableOutput : public ShowOutput {
  public:
    explicit TableOutput(const TableOptions& o) : o_(o) {}

    void begin(const ShowHeader& h) override {
        // Kept because layOut and cells need the names and the selection after begin has returned.
        h_ = h;
        std::string line = h.shown + ": " + formatDescription(h.lFormat);
        if (h.lpMap) {
            const size_t n = h.lpMap->size();
            line += ", " + std::to_string(n) + (n == 1 ? " field" : " fields");
        }
        if (h.bNamesInFirstRow)
            line += ", names from the first row";
        put(line + "\n");
        if (!o_.bMap || !h.lpMap)
            return;
        put("\n");
        TextTable map(!o_.bRaw);
        map.setHeader({"Field", "Name"});
        map.alignRight(0);
        const int nShown = h.columns.empty() ? static_cast<int>(h.lpMap->size())
                                             : static_cast<int>(h.columns.size());
        for (int k = 1; k <= nShown; ++k) {
            const int f = fieldOfColumn(h, k);
            map.addRow({std::to_string(f), cell(h.lpNames->name(f))});
        }
        map.print(standardOutput());
    }

    void record(long nRecord, const RecordBuffer& rec) override {
        std::vector<std::string> row = cells(nRecord, rec);
        ++nRecords_;
        // The widths are settled by now: a later cell that is wider than its column is cut, never
        // the column widened.
        if (bLaidOut_) {
            printRow(row);
            return;
        }
        // Counted before the row is moved into the window, which leaves it without its cells.
        // Empty places count too, as they take memory as well.
        nWindowCells_ += row.size();
        window_.push_back(std::move(row));
        if (window_.size() >= kWindowRows || nWindowCells_ >= kWindowCells)
            layOut();
    }

    void end(bool bMore) override {
        if (nRecords_ == 0) {
            put("\nNo records.\n");
            return;
        }
        if (!bLaidOut_)
            layOut();
        if (bMore)
            put("... more records follow: --all shows every record, --head N the first N\n");
    }

  private:
    // Widths are taken from the first records, at most this many, or fewer
    // when they hold this many cells.
    static constexpr size_t kWindowRows = 1000;
    // Rows whose last field is number 30000 have 30001 cells each, so the 35th reaches this limit
    // of 1048576 long before kWindowRows does.
    static constexpr size_t kWindowCells = 1 << 20;
    // To fit the terminal no column is made narrower than this (or than
    // --width): the columns that do not fit at it are left out.
    static constexpr size_t kReadable = 12;

    std::string cell(std::string_view text) const { return cellText(text, o_.bRaw, o_.nCellWidth); }

    std::vector<std::string> cells(long nRecord, const RecordBuffer& rec) const {
        std::vector<std::string> row;
        if (!h_.columns.empty()) {
            row.resize(h_.columns.size() + 1);
            for (size_t k = 0; k < h_.columns.size(); ++k) {
                // find searches by halves and relies on field numbers that rise within the record.
                // A selected field the record lacks leaves its cell empty.
                const long i = rec.find(static_cast<int16_t>(h_.columns[k]));
                if (i >= 0)
                    row[k + 1] = cell(rec.text(static_cast<size_t>(i)));
            }
        } else {
            // Here a cell's index is its field number: fields 2 and 5 make six cells, with 1, 3
            // and 4 empty. The last number must be the largest, or the loop would write past the
            // row.
            row.resize(static_cast<size_t>(std::max<int16_t>(rec.lastNumber(), 0)) + 1);
            for (size_t i = 0; i < rec.size(); ++i)
                row[static_cast<size_t>(rec.number(i))] = cell(rec.text(i));
        }
        // Cell 0 belongs to the record's number, which is why both branches size the row one
        // larger than its fields.
        row[0] = std::to_string(nRecord);
        return row;
    }

    void layOut() {
        // Records may hold fields the header does not know of: with 3 known and a record reaching
        // field 7, the table gets 8 columns, the record's number included.
        size_t nColumns = static_cast<size_t>(knownColumns(h_)) + 1;
        for (const auto& r : window_)
            nColumns = std::max(nColumns, r.size());
        std::vector<std::string> head(nColumns);
        head[0] = "Record";
        for (size_t k = 1; k < nColumns; ++k)
            head[k] = cell(h_.lpNames->name(fieldOfColumn(h_, static_cast<int>(k))));
        widths_.assign(nColumns, 0);
        auto measure = [&](const std::vector<std::string>& row) {
            for (size_t i = 0; i < row.size(); ++i)
                widths_[i] = std::max(widths_[i], displayWidth(row[i], !o_.bRaw));
        };
        measure(head);
        for (const auto& r : window_)
            measure(r);
        nVisible_ = nColumns;
        // fitScreen looks for the widest field column and so needs at least one besides the
        // record's number.
        if (o_.nScreenColumns > 0 && !o_.bAllColumns && nColumns > 1)
            fitScreen(static_cast<size_t>(o_.nScreenColumns));
        bLaidOut_ = true;

        put("\n");
        if (nVisible_ < nColumns) {
            const size_t nMore = nColumns - nVisible_;
            // nVisible_ counts the record column, so it is also the index of the first column left
            // out: 4 visible out of 10 leave out 6, starting with column 4.
            const size_t nFirst =
                static_cast<size_t>(fieldOfColumn(h_, static_cast<int>(nVisible_)));
            put("(" + std::to_string(nMore) + (nMore == 1 ? " more field" : " more fields") +
                " from field " + std::to_string(nFirst) +
                " on: --select chooses fields, --width N narrows them, --all-columns shows "
                "all)\n");
        }
        printRow(head);
        std::vector<std::string> rule;
        for (size_t k = 0; k < nVisible_; ++k)
            rule.emplace_back(widths_[k], '-');
        printRow(rule);
        for (const auto& r : window_)
            printRow(r);
        // The held rows are printed and bLaidOut_ keeps record from adding more, so their memory
        // can go.
        window_.clear();
        window_.shrink_to_fit();
    }

    // Shows the columns that fit at a readable width, at least one, and
    // widens them alike into the room that is left.
    void fitScreen(size_t nScreen) {
        // A width the person gave is the one to keep.
        const size_t nReadable =
            o_.bWidthGiven ? o_.nCellWidth : std::min(kReadable, o_.nCellWidth);
        auto readable = [&](size_t k) { return std::min(widths_[k], nReadable); };
        size_t nNeed = widths_[0];
        nVisible_ = 1;
        // Each further column costs two blanks and its readable width. On 40 columns, with 6 for
        // the record and three fields 20 wide, a readable width of 12 gives 6, 20, 34, then 48:
        // two fields are shown.
        while (nVisible_ < widths_.size() && nNeed + 2 + readable(nVisible_) <= nScreen)
            nNeed += 2 + readable(nVisible_++);
        if (nVisible_ == 1 && widths_.size() > 1) {
            // Not even the first field fits at a readable width, so it gets what is left, at least
            // one column: a screen of 15 with 6 for the record leaves 15 - 6 - 2 = 7.
            const size_t nRoom = nScreen > widths_[0] + 3 ? nScreen - widths_[0] - 2 : 1;
            widths_[1] = std::min(widths_[1], nRoom);
            nVisible_ = 2;
            return;
        }
        // The width of the whole line when no field column is wider than nCap; columns narrower
        // than that keep their own width.
        auto need = [&](size_t nCap) {
            size_t n = widths_[0];
            for (size_t k = 1; k < nVisible_; ++k)
                n += 2 + std::min(widths_[k], std::max(nCap, readable(k)));
            return n;
        };
        // The loop above has shown that this width fits. The search keeps that true of lo and ends
        // at the largest cap that still fits: 15 in the example of 40 columns, as 6 + 2 * (2 + 15)
        // = 40.
        size_t lo = nReadable;
        size_t hi = std::max(lo, *std::max_element(widths_.begin() + 1,
                                                   widths_.begin() + static_cast<long>(nVisible_)));
        while (lo < hi) {
            // Rounded up, since lo = mid would otherwise stand still once hi is lo + 1.
            const size_t mid = lo + (hi - lo + 1) / 2;
            if (need(mid) <= nScreen)
                lo = mid;
            else
                hi = mid - 1;
        }
        for (size_t k = 1; k < nVisible_; ++k)
            widths_[k] = std::min(widths_[k], std::max(lo, readable(k)));
    }

    // The laid-out columns, the record's number to the right; cells past
    // them follow unaligned unless the table is fitted to the terminal.
    void printRow(const std::vector<std::string>& row) {
        // A record that ends early has fewer cells than there are columns, and one after the
        // window may have more.
        std::vector<std::string> cut(std::min(row.size(), nVisible_));
        for (size_t i = 0; i < cut.size(); ++i)
            cut[i] = cutToWidth(row[i], widths_[i], !o_.bRaw);
        std::string line = alignedRow(cut, widths_, nVisible_, {true}, !o_.bRaw);
        if (o_.nScreenColumns == 0 && row.size() > nVisible_) {
            // The line end comes off so that the extra cells can follow on the same line, and is
            // put back after them.
            line.pop_back();
            // Blanks are written only once a cell with text follows: an empty cell and then "x"
            // give four blanks and x, while empty cells at the end leave nothing behind.
            size_t nPending = 0;
            for (size_t i = nVisible_; i < row.size(); ++i) {
                nPending += 2;
                if (!row[i].empty()) {
                    line.append(nPending, ' ');
                    line += row[i];
                    nPending = 0;
                }
            }
            line += '\n';
        }
        put(line);
    }

    TableOptions o_;
    ShowHeader h_{};
    std::vector<std::vector<std::string>> window_;
    size_t nWindowCells_ = 0;
    bool bLaidOut_ = false;
    std::vector<size_t> widths_;
    // Counts the record column too; never more than widths_ holds.
    size_t nVisible_ = 0;
    long nRecords_ = 0;
};

// The keys of a record's values: field numbers, or with names the fields'
// names, made unique by a suffix (_2, _3, ...) and the number for a field
// without a name.
class JsonKeys {
  public:
    // Names get their keys in the order of the fields before any record is seen. Two fields named
    // "a" are thus "a" and "a_2" even when the first record holds only the second.
    JsonKeys(const ShowHeader& h, bool bRaw, bool bNames) : h_(h), bRaw_(bRaw), bNames_(bNames) {
        if (!bNames_)
            return;
        int nKnown = knownColumns(h);
        // For a selection knownColumns gives how many fields are selected, not how far they reach:
        // selecting only field 7 gives 1. Going up to 7 and through the fields not selected keeps
        // each suffix as it would be without the selection.
        for (int f : h.columns)
            nKnown = std::max(nKnown, f);
        for (int f = 1; f <= nKnown; ++f)
            key(f);
    }

    // Makes the key on first use, which also serves fields beyond the known ones. The reference
    // stays good as more keys are added, since std::map does not move its elements.
    const std::string& key(int f) {
        const auto found = keys_.find(f);
        if (found != keys_.end())
            return found->second;
        std::string k = std::to_string(f);
        if (bNames_) {
            const std::string name = h_.lpNames->name(f);
            k = name.empty() ? k : bRaw_ ? name : dosToUtf8(name);
        }
        const std::string base = k;
        // A suffixed key can itself be taken, so each try is looked up: the names a, a, a_2 give
        // a, a_2, a_2_2. A number standing in for a missing name can clash with a name too.
        for (int n = 2; used_.count(k) > 0; ++n)
            k = base + "_" + std::to_string(n);
        used_.insert(k);
        return keys_[f] = jsonString(k, bRaw_ && bNames_);
    }

  private:
    // Only a reference: the header must outlive the keys.
    const ShowHeader& h_;
    bool bRaw_;
    bool bNames_;
    std::map<int, std::string> keys_; // as JSON string literals
    std::set<std::string> used_;
};

std::string textJson(std::string_view text, bool bRaw) {
    return bRaw ? jsonString(text, true) : jsonString(dosToUtf8(text));
}

// Only non-empty fields are in a RecordBuffer, so an empty field has no key at all, and a record
// without any gives "values": {}. Values follow the selection's order, else the record's.
std::string recordJson(long nRecord, const RecordBuffer& rec, const ShowHeader& h, JsonKeys& keys,
                       bool bRaw) {
    std::string s = "{\"record\": " + std::to_string(nRecord) + ", \"values\": {";
    bool bFirst = true;
    auto value = [&](int f, std::string_view text) {
        if (!bFirst)
            s += ", ";
        bFirst = false;
        s += keys.key(f) + ": " + textJson(text, bRaw);
    };
    if (h.columns.empty()) {
        for (size_t i = 0; i < rec.size(); ++i)
            value(rec.number(i), rec.text(i));
    } else {
        for (int f : h.columns) {
            const long i = rec.find(static_cast<int16_t>(f));
            if (i >= 0)
                value(f, rec.text(static_cast<size_t>(i)));
        }
    }
    return s + "}}";
}

// One JSON document for the whole output: begin opens the object and its "records" array, and only
// end closes them, so the text is no valid JSON until end has been called.
class JsonOutput : public ShowOutput {
  public:
    JsonOutput(bool bRaw, bool bNames) : bRaw_(bRaw), bNames_(bNames) {}

    void begin(const ShowHeader& h) override {
        h_ = h;
        // The keys refer to the header they are given, so they get the member copy and not the
        // argument, which need not last beyond this call.
        keys_ = std::make_unique<JsonKeys>(h_, bRaw_, bNames_);
        std::string s = "{\n  \"file\": " + jsonString(h.shown) + ",\n  \"format\": \"" +
                        formatKey(h.lFormat) +
                        "\",\n  \"namesInFirstRow\": " + (h.bNamesInFirstRow ? "true" : "false") +
                        ",\n  \"fields\": [";
        const int nFields =
            h.columns.empty() ? knownColumns(h) : static_cast<int>(h.columns.size());
        for (int k = 1; k <= nFields; ++k) {
            const int f = fieldOfColumn(h, k);
            s += k > 1 ? ",\n    " : "\n    ";
            // The name as the file has it, perhaps empty or repeated, while the keys in the
            // records are made unique.
            s += "{\"number\": " + std::to_string(f) +
                 ", \"name\": " + textJson(h.lpNames->name(f), bRaw_) + "}";
        }
        s += nFields == 0 ? "],\n" : "\n  ],\n";
        s += "  \"records\": [";
        put(s);
    }

    void record(long nRecord, const RecordBuffer& rec) override {
        // The comma goes before each record but the first, as a record cannot tell whether another
        // will follow.
        put((nRecords_++ > 0 ? ",\n    " : "\n    ") + recordJson(nRecord, rec, h_, *keys_, bRaw_));
    }

    void end(bool) override { put(nRecords_ > 0 ? "\n  ]\n}\n" : "]\n}\n"); }

  private:
    bool bRaw_;
    bool bNames_;
    ShowHeader h_{};
    std::unique_ptr<JsonKeys> keys_;
    long nRecords_ = 0;
};

// Each record is a complete object on a line of its own. Nothing goes before or after them, so no
// records means no output, and the format and the list of fields are not told.
class JsonLinesOutput : public ShowOutput {
  public:
    JsonLinesOutput(bool bRaw, bool bNames) : bRaw_(bRaw), bNames_(bNames) {}
    void begin(const ShowHeader& h) override {
        h_ = h;
        keys_ = std::make_unique<JsonKeys>(h_, bRaw_, bNames_);
    }
    void record(long nRecord, const RecordBuffer& rec) override {
        put(recordJson(nRecord, rec, h_, *keys_, bRaw_) + "\n");
    }
    void end(bool) override {}

  private:
    bool bRaw_;
    bool bNames_;
    ShowHeader h_{};
    std::unique_ptr<JsonKeys> keys_;
};

} // namespace

std::string cellText(std::string_view text, bool bRaw, size_t nWidth) {
    std::string escaped;
    escaped.reserve(std::min(text.size(), nWidth * 4 + 8));
    // Only what can be shown is escaped and converted.
    const size_t nTake = std::min(text.size(), nWidth * 4 + 8);
    // The rest of a long text is never looked at: for a width of 10 at most 48 bytes are taken.
    for (unsigned char c : text.substr(0, nTake)) {
        switch (c) {
        case '\r':
            escaped += "\\r";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        // Doubled, so that a backslash and an n in the text can be told from an escaped line feed.
        case '\\':
            escaped += "\\\\";
            break;
        default:
            // Other control bytes would act on the terminal or upset the columns; 0x1B is shown as
            // \x1B.
            if (c < 0x20 || c == 0x7F) {
                char sz[8];
                std::snprintf(sz, sizeof sz, "\\x%02X", c);
                escaped += sz;
            } else {
                escaped += static_cast<char>(c);
            }
        }
    }
    // Converted after escaping, so control bytes are already plain ASCII by then; raw text keeps
    // the file's own bytes.
    std::string cell = bRaw ? escaped : dosToUtf8(escaped);
    if (nTake < text.size())
        cell += "....";
    return cutToWidth(cell, nWidth, !bRaw);
}

std::unique_ptr<ShowOutput> makeTableOutput(const TableOptions& options) {
    return std::make_unique<TableOutput>(options);
}
std::unique_ptr<ShowOutput> makeJsonOutput(bool bRaw, bool bNames) {
    return std::make_unique<JsonOutput>(bRaw, bNames);
}
std::unique_ptr<ShowOutput> makeJsonLinesOutput(bool bRaw, bool bNames) {
    return std::make_unique<JsonLinesOutput>(bRaw, bNames);
}
