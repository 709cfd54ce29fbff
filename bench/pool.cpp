// pool.cpp - reading the export benchmarks' records.
#include "bench/pool.h"

#include <csv.h>

#include <cstdio>
#include <memory>

namespace {

// Turns a CSV file into the flat arrays of a Pool in two phases. While libcsv parses, its
// callbacks append field text to the storage and note offsets and row starts through the shared
// Collector; once parsing is over, the offsets become pointers and lengths.
struct Collector {
    Pool& pool;
    std::vector<uint32_t> offsets; // each field's offset in storage
};

void onField(void* s, size_t len, void* data) {
    auto& c = *static_cast<Collector*>(data);
    c.offsets.push_back(static_cast<uint32_t>(c.pool.storage.size()));
    c.pool.storage.append(static_cast<const char*>(s), len);
    c.pool.storage.push_back('\0');
}

void onRow(int, void* data) {
    auto& c = *static_cast<Collector*>(data);
    c.pool.rowStarts.push_back(static_cast<uint32_t>(c.offsets.size()));
}

} // namespace

bool loadPool(const char* path, Pool& pool, std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) {
        error = std::string("cannot open ") + path;
        return false;
    }
    csv_parser parser;
    if (csv_init(&parser, 0) != 0) {
        error = "csv_init failed";
        return false;
    }
    // A failed open or csv_init leaves the caller's pool as it was; a later failure leaves it
    // partly filled, with no fields.
    pool = Pool{};
    pool.rowStarts.push_back(0);
    Collector c{pool, {}};
    std::vector<char> block(1 << 16);
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(block.data(), 1, block.size(), f.get())) > 0)
        ok = csv_parse(&parser, block.data(), n, onField, onRow, &c) == n;
    // Delivers a last row that has no line end, so it must run before the row count is tested.
    ok = ok && csv_fini(&parser, onField, onRow, &c) == 0;
    csv_free(&parser);
    if (!ok || std::ferror(f.get()) || pool.rowStarts.size() < 2) {
        error = std::string("cannot read rows from ") + path;
        return false;
    }
    pool.fields.reserve(c.offsets.size());
    // Pointers are taken only now because a growing storage may move. For "a,b" the offsets are 0
    // and 2 and the storage holds 4 bytes, so both lengths are 1 (2-0-1 and 4-2-1).
    for (size_t i = 0; i < c.offsets.size(); ++i) {
        const size_t next = i + 1 < c.offsets.size() ? c.offsets[i + 1] : pool.storage.size();
        pool.fields.push_back(
            {pool.storage.data() + c.offsets[i], static_cast<uint32_t>(next - c.offsets[i] - 1)});
    }
    pool.columns = pool.rowStarts[1];
    return true;
}

std::string columnName(uint32_t n) {
    return "Spalte " + std::to_string(n);
}
