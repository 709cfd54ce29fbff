// engine_export.cpp - times the host's export protocol through the engine.
//
//   bench_engine_export ENGINE POOL RECORDS OUT [--tab]
//
// Loads the engine module ENGINE by path and writes OUT the way a host
// does: initializeFAE for writing with the format 'CSVD' ('TSVD' with
// --tab), openFileFAE,
// putMapInfoFAE with the names flag set (one name per column), putRecordFAE
// RECORDS times, closeFileFAE, terminateFAE. The records are the rows of
// the CSV file POOL, taken in turn; the SupplyFieldProc hands out
// FieldValues prepared beforehand. Prints one line of key=value pairs: the
// time of the whole protocol (wall clock, and the user and kernel time it
// took), the allocation calls made while the records were put (when the
// counter is preloaded).
#include "bench/benchutil.h"
#include "bench/engine_api.h"
#include "bench/pool.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<FieldInfo> infos;
size_t nextInfo = 0;

int16_t FAE_CALL supplyFieldInfo(FieldInfo** lppInfo, int32_t) {
    if (nextInfo == infos.size())
        return END_OF_RECORD;
    *lppInfo = &infos[nextInfo++];
    return FAE_OK;
}

FieldValue* nextValue = nullptr;
FieldValue* rowEnd = nullptr;
FieldValue endOfRow{}; // column 0: nothing to pad

int16_t FAE_CALL supplyField(FieldValue** lppValue, int32_t, int32_t, int32_t) {
    if (nextValue == rowEnd) {
        *lppValue = &endOfRow;
        return END_OF_RECORD;
    }
    *lppValue = nextValue++;
    return FAE_OK;
}

// User and kernel seconds this process has used so far.
void cpuSeconds(double& user, double& sys) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    user =
        static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) * 1e-6;
    sys = static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) * 1e-6;
}

} // namespace

int main(int argc, char** argv) {
    const bool tab = argc == 6 && std::strcmp(argv[5], "--tab") == 0;
    if (argc != 5 && !tab) {
        std::fprintf(stderr, "usage: bench_engine_export ENGINE POOL RECORDS OUT [--tab]\n");
        return 2;
    }
    EngineApi api;
    std::string why;
    if (!loadEngine(argv[1], api))
        return 1;
    Pool pool;
    if (!loadPool(argv[2], pool, why)) {
        std::printf("error=pool reason=\"%s\"\n", why.c_str());
        return 1;
    }
    const uint64_t records = std::strtoull(argv[3], nullptr, 10);

    // One prepared FieldValue per pool field, in the column it came from.
    std::vector<FieldValue> values(pool.fields.size());
    for (uint32_t r = 0; r < pool.rows(); ++r) {
        for (uint32_t i = pool.rowStarts[r]; i < pool.rowStarts[r + 1]; ++i) {
            FieldValue& v = values[i];
            v.wFieldNum = static_cast<int16_t>(i - pool.rowStarts[r] + 1);
            v.wType = 1;
            v.wCodePage = CPTOKEN_DOS;
            v.lDataSize = pool.fields[i].length + 1;
            v.lpText = pool.fields[i].text;
        }
    }
    infos.resize(pool.columns);
    for (uint32_t c = 0; c < pool.columns; ++c) {
        std::memset(&infos[c], 0, sizeof(FieldInfo));
        infos[c].wFieldNum = static_cast<int16_t>(c + 1);
        infos[c].wType = 1;
        infos[c].wCodePage = CPTOKEN_DOS;
        std::snprintf(infos[c].szName, sizeof infos[c].szName, "%s", columnName(c + 1).c_str());
    }

    FaeInstance inst{};
    inst.lFaeId = 1;
    FileSpec fileSpec{};
    fileSpec.lFormat = tab ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD;
    fileSpec.lpszFileName = argv[4];
    MapInfo map{};
    map.wNamesInFirstRow = 1;

    double userStart = 0, sysStart = 0;
    cpuSeconds(userStart, sysStart);
    const double start = nowSeconds();
    const int64_t allocStart = allocationCalls();
    int16_t st = api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_WRITE);
    if (st != FAE_OK)
        return failed("initializeFAE", st);
    if ((st = api.openFile(&inst, &fileSpec, 0)) != FAE_OK)
        return failed("openFileFAE", st);
    if ((st = api.putMapInfo(&inst, supplyFieldInfo, &map)) != FAE_OK)
        return failed("putMapInfoFAE", st);
    const int64_t allocRecordsStart = allocationCalls();
    const uint32_t rows = pool.rows();
    uint32_t row = 0;
    for (uint64_t n = 0; n < records; ++n) {
        nextValue = values.data() + pool.rowStarts[row];
        rowEnd = values.data() + pool.rowStarts[row + 1];
        if ((st = api.putRecord(&inst, supplyField)) != FAE_OK)
            return failed("putRecordFAE", st);
        if (++row == rows)
            row = 0;
    }
    const int64_t allocRecordsEnd = allocationCalls();
    if ((st = api.closeFile(&inst, 0, 0)) != FAE_OK)
        return failed("closeFileFAE", st);
    if ((st = api.terminate(&inst)) != FAE_OK)
        return failed("terminateFAE", st);
    const int64_t allocEnd = allocationCalls();
    const double end = nowSeconds();
    double userEnd = 0, sysEnd = 0;
    cpuSeconds(userEnd, sysEnd);

    struct stat sb {};
    stat(argv[4], &sb);
    std::printf("seconds=%.6f user_seconds=%.6f sys_seconds=%.6f records=%" PRIu64
                " out_bytes=%lld",
                end - start, userEnd - userStart, sysEnd - sysStart, records,
                static_cast<long long>(sb.st_size));
    if (allocStart >= 0)
        std::printf(" allocs_records=%" PRId64 " allocs_total=%" PRId64,
                    allocRecordsEnd - allocRecordsStart, allocEnd - allocStart);
    std::printf("\n");
    return 0;
}
