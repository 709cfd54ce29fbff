// libcsv_peer.cpp - the libcsv side of the benchmarks.
//
//   bench_libcsv import FILE [--tab]
//   bench_libcsv export POOL RECORDS OUT
//
// import parses FILE with csv_parse (TAB-separated with --tab), reading it in blocks of 1 MiB, and
// touches every field in the field callback (adds its length and first
// byte). export writes the same header row and records as
// bench_engine_export: csv_fwrite per field, then a comma or CR LF, with
// the stdio buffering a libcsv user gets by default. Each prints one line
// of key=value pairs in the form of the engine programs.
#include "bench/benchutil.h"
#include "bench/pool.h"

#include <csv.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Touched {
    uint64_t records = 0;
    uint64_t fields = 0;
    uint64_t bytes = 0;
    uint64_t firstBytes = 0;
};

void onField(void* s, size_t len, void* data) {
    auto& t = *static_cast<Touched*>(data);
    if (len) {
        ++t.fields;
        t.bytes += len;
        t.firstBytes += *static_cast<const unsigned char*>(s);
    }
}

void onRow(int, void* data) {
    ++static_cast<Touched*>(data)->records;
}

int runImport(const char* path, bool tab) {
    const double start = nowSeconds();
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::printf("error=open\n");
        return 1;
    }
    csv_parser parser;
    csv_init(&parser, 0);
    if (tab)
        csv_set_delim(&parser, '\t');
    Touched t;
    std::vector<char> block(1 << 20);
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(block.data(), 1, block.size(), f)) > 0)
        ok = csv_parse(&parser, block.data(), n, onField, onRow, &t) == n;
    ok = ok && csv_fini(&parser, onField, onRow, &t) == 0 && !std::ferror(f);
    csv_free(&parser);
    std::fclose(f);
    const double end = nowSeconds();
    if (!ok) {
        std::printf("error=parse\n");
        return 1;
    }
    std::printf("seconds=%.6f records=%" PRIu64 " fields=%" PRIu64 " text_bytes=%" PRIu64
                " first_bytes=%" PRIu64 "\n",
                end - start, t.records, t.fields, t.bytes, t.firstBytes);
    return 0;
}

int runExport(const char* poolPath, uint64_t records, const char* out) {
    Pool pool;
    std::string why;
    if (!loadPool(poolPath, pool, why)) {
        std::printf("error=pool reason=\"%s\"\n", why.c_str());
        return 1;
    }
    std::vector<std::string> names;
    for (uint32_t c = 1; c <= pool.columns; ++c)
        names.push_back(columnName(c));

    const double start = nowSeconds();
    FILE* f = std::fopen(out, "wb");
    if (!f) {
        std::printf("error=open\n");
        return 1;
    }
    bool ok = true;
    for (size_t c = 0; c < names.size(); ++c) {
        if (c)
            std::fputc(',', f);
        ok &= csv_fwrite(f, names[c].data(), names[c].size()) == 0;
    }
    std::fputs("\r\n", f);
    const uint32_t rows = pool.rows();
    uint32_t row = 0;
    for (uint64_t n = 0; n < records; ++n) {
        const uint32_t first = pool.rowStarts[row];
        const uint32_t last = pool.rowStarts[row + 1];
        for (uint32_t i = first; i < last; ++i) {
            if (i != first)
                std::fputc(',', f);
            ok &= csv_fwrite(f, pool.fields[i].text, pool.fields[i].length) == 0;
        }
        std::fputs("\r\n", f);
        if (++row == rows)
            row = 0;
    }
    ok &= !std::ferror(f);
    ok &= std::fclose(f) == 0;
    const double end = nowSeconds();
    if (!ok) {
        std::printf("error=write\n");
        return 1;
    }
    struct stat sb {};
    stat(out, &sb);
    std::printf("seconds=%.6f records=%" PRIu64 " out_bytes=%lld\n", end - start, records,
                static_cast<long long>(sb.st_size));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || (argc == 4 && std::strcmp(argv[3], "--tab") == 0)) &&
        std::strcmp(argv[1], "import") == 0)
        return runImport(argv[2], argc == 4);
    if (argc == 5 && std::strcmp(argv[1], "export") == 0)
        return runExport(argv[2], std::strtoull(argv[3], nullptr, 10), argv[4]);
    std::fprintf(stderr, "usage: bench_libcsv import FILE [--tab]\n"
                         "       bench_libcsv export POOL RECORDS OUT\n");
    return 2;
}
