// pool.h - the records the export benchmarks write: the rows of a small CSV
// file, held in memory, each field's text zero-terminated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PoolField {
    const char* text; // zero-terminated
    uint32_t length;  // bytes before the zero
};

struct Pool {
    std::string storage;             // every field's text and its zero
    std::vector<PoolField> fields;   // all fields, row after row
    std::vector<uint32_t> rowStarts; // index of each row's first field, then fields.size()
    uint32_t columns = 0;            // fields of the first row

    uint32_t rows() const { return static_cast<uint32_t>(rowStarts.size()) - 1; }
};

// Reads the CSV file at path with libcsv. Returns false with the reason in
// error when it cannot be read or holds no row.
bool loadPool(const char* path, Pool& pool, std::string& error);

// The name of column n (from 1) in the header row every exporter writes.
std::string columnName(uint32_t n);
