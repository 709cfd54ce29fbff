// show_output.cpp - the table and JSON forms of sepatext show.
#include "host/show_output.h"

#include "host/import.h"
#include "host/json.h"
#include "host/table.h"
#include "host/text.h"

#include <cstdio>

namespace {

void put(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// The widest column a field number needs.
int16_t lastFieldNumber(const ShowHeader& h, int16_t wFrom) {
    int16_t n = wFrom;
    for (const MapField& f : *h.lpFields)
        n = std::max(n, f.wFieldNum);
    return n;
}

class TableOutput : public ShowOutput {
  public:
    explicit TableOutput(bool bRaw) : bRaw_(bRaw), records_(!bRaw) {}

    void begin(const ShowHeader& h) override {
        header_ = h;
        const size_t n = h.lpFields->size();
        std::string line = h.path + ": " + formatDescription(h.lFormat) + ", " + std::to_string(n) +
                           (n == 1 ? " field" : " fields");
        if (h.bNamesInFirstRow)
            line += ", names from the first row";
        put(line + "\n\n");

        TextTable map(!bRaw_);
        map.setHeader({"Field", "Name"});
        map.alignRight(0);
        for (const MapField& f : *h.lpFields)
            map.addRow({std::to_string(f.wFieldNum), cellText(f.name, bRaw_)});
        map.print(stdout);
    }

    void record(long nRecord, const RecordBuffer& rec) override {
        int16_t wLast = lastFieldNumber(header_, 0);
        for (size_t i = 0; i < rec.size(); ++i)
            wLast = std::max(wLast, rec.number(i));
        nColumns_ = std::max(nColumns_, wLast);
        std::vector<std::string> row(static_cast<size_t>(wLast) + 1);
        row[0] = std::to_string(nRecord);
        for (size_t i = 0; i < rec.size(); ++i)
            if (rec.number(i) > 0)
                row[static_cast<size_t>(rec.number(i))] = cellText(rec.text(i), bRaw_);
        records_.addRow(std::move(row));
        ++nRecords_;
    }

    void end() override {
        if (nRecords_ == 0) {
            put("\nNo records.\n");
            return;
        }
        // Columns are headed by the field names, or by the number where a
        // field has no name.
        std::vector<std::string> head(static_cast<size_t>(nColumns_) + 1);
        head[0] = "Record";
        for (int16_t w = 1; w <= nColumns_; ++w)
            head[static_cast<size_t>(w)] = std::to_string(w);
        for (const MapField& f : *header_.lpFields)
            if (f.wFieldNum > 0 && f.wFieldNum <= nColumns_ && !f.name.empty())
                head[static_cast<size_t>(f.wFieldNum)] = cellText(f.name, bRaw_);
        records_.setHeader(std::move(head));
        records_.alignRight(0);
        put("\n");
        records_.print(stdout);
    }

  private:
    bool bRaw_;
    ShowHeader header_{};
    TextTable records_;
    int16_t nColumns_ = 0;
    long nRecords_ = 0;
};

std::string textJson(std::string_view text, bool bRaw) {
    return bRaw ? jsonString(text, true) : jsonString(dosToUtf8(text));
}

std::string recordJson(long nRecord, const RecordBuffer& rec, bool bRaw) {
    std::string s = "{\"record\": " + std::to_string(nRecord) + ", \"values\": {";
    for (size_t i = 0; i < rec.size(); ++i) {
        if (i > 0)
            s += ", ";
        s += "\"" + std::to_string(rec.number(i)) + "\": " + textJson(rec.text(i), bRaw);
    }
    return s + "}}";
}

class JsonOutput : public ShowOutput {
  public:
    explicit JsonOutput(bool bRaw) : bRaw_(bRaw) {}

    void begin(const ShowHeader& h) override {
        std::string s = "{\n  \"file\": " + jsonString(h.path) + ",\n  \"format\": \"" +
                        formatKey(h.lFormat) +
                        "\",\n  \"namesInFirstRow\": " + (h.bNamesInFirstRow ? "true" : "false") +
                        ",\n  \"fields\": [";
        for (size_t i = 0; i < h.lpFields->size(); ++i) {
            const MapField& f = (*h.lpFields)[i];
            s += i > 0 ? ",\n    " : "\n    ";
            s += "{\"number\": " + std::to_string(f.wFieldNum) +
                 ", \"name\": " + textJson(f.name, bRaw_) + "}";
        }
        s += h.lpFields->empty() ? "],\n" : "\n  ],\n";
        s += "  \"records\": [";
        put(s);
    }

    void record(long nRecord, const RecordBuffer& rec) override {
        put((nRecords_++ > 0 ? ",\n    " : "\n    ") + recordJson(nRecord, rec, bRaw_));
    }

    void end() override { put(nRecords_ > 0 ? "\n  ]\n}\n" : "]\n}\n"); }

  private:
    bool bRaw_;
    long nRecords_ = 0;
};

class JsonLinesOutput : public ShowOutput {
  public:
    explicit JsonLinesOutput(bool bRaw) : bRaw_(bRaw) {}
    void begin(const ShowHeader&) override {}
    void record(long nRecord, const RecordBuffer& rec) override {
        put(recordJson(nRecord, rec, bRaw_) + "\n");
    }
    void end() override {}

  private:
    bool bRaw_;
};

} // namespace

std::string cellText(std::string_view text, bool bRaw) {
    std::string escaped;
    escaped.reserve(text.size());
    for (unsigned char c : text) {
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
        case '\\':
            escaped += "\\\\";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char sz[8];
                std::snprintf(sz, sizeof sz, "\\x%02X", c);
                escaped += sz;
            } else {
                escaped += static_cast<char>(c);
            }
        }
    }
    std::string cell = bRaw ? escaped : dosToUtf8(escaped);
    if (displayWidth(cell, !bRaw) <= kMaxCellWidth)
        return cell;
    // Keep whole characters up to the width, then mark the cut.
    const size_t nKeep = kMaxCellWidth - 3;
    size_t nCols = 0;
    size_t i = 0;
    for (; i < cell.size(); ++i) {
        const bool bStart = bRaw || (static_cast<unsigned char>(cell[i]) & 0xC0) != 0x80;
        if (bStart && nCols++ == nKeep)
            break;
    }
    return cell.substr(0, i) + "...";
}

std::unique_ptr<ShowOutput> makeTableOutput(bool bRaw) {
    return std::make_unique<TableOutput>(bRaw);
}
std::unique_ptr<ShowOutput> makeJsonOutput(bool bRaw) {
    return std::make_unique<JsonOutput>(bRaw);
}
std::unique_ptr<ShowOutput> makeJsonLinesOutput(bool bRaw) {
    return std::make_unique<JsonLinesOutput>(bRaw);
}
