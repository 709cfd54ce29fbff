// engine_import.cpp - times the host's import protocol through the engine.
//
//   bench_engine_import ENGINE FILE
//
// Loads the engine module ENGINE by path and imports FILE the way a host
// does: initializeFAE for reading, openFileForMapFAE, getMapInfoFAE,
// closeFileFAE, openFileFAE, getRecordFAE (next) until END_OF_FILE,
// closeFileFAE, terminateFAE. Every delivered field is touched (its size and
// first byte are added up). Prints one line of key=value pairs: the times
// of the whole protocol and of its field-map part, what was delivered, the
// allocation calls of each part (when the counter is preloaded), and on a
// second line the peak memory of the run, which is made in a child process.
#include "bench/benchutil.h"
#include "bench/engine_api.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Separate objects, not one record: adjacent 64-bit sums are merged into
// one vector add that is fed through the stack and stalls the callback.
uint64_t touchedFields = 0;
uint64_t touchedBytes = 0;
uint64_t touchedFirstBytes = 0;
uint32_t touchedNames = 0;

int16_t FAE_CALL receiveField(FieldValue* lpValue) {
    ++touchedFields;
    touchedBytes += lpValue->lDataSize - 1;
    touchedFirstBytes += static_cast<uint8_t>(lpValue->lpText[0]);
    return 0;
}

int16_t FAE_CALL receiveFieldInfo(FieldInfo* lpInfo) {
    touchedNames += lpInfo->szName[0] != 0;
    return 0;
}

int importFile(int, char** argv) {
    EngineApi api;
    if (!loadEngine(argv[1], api))
        return 1;

    FaeInstance inst;
    FileSpec fileSpec;
    MapInfo map;
    RecordRequest request{};
    request.lpfnReceiveField = receiveField;
    request.wMode = FAE_MODE_NEXT;

    const int64_t allocStart = allocationCalls();
    const double start = nowSeconds();
    const char* step = "";
    int16_t st = mapFile(api, inst, fileSpec, argv[2], receiveFieldInfo, map, step);
    if (st != FAE_OK)
        return failed(step, st);
    const double mapped = nowSeconds();
    const int64_t allocMapped = allocationCalls();

    if ((st = api.openFile(&inst, &fileSpec, 0)) != FAE_OK)
        return failed("openFileFAE", st);
    uint64_t records = 0;
    while ((st = api.getRecord(&inst, &request)) == FAE_OK)
        ++records;
    if (st != END_OF_FILE)
        return failed("getRecordFAE", st);
    const int64_t allocRecords = allocationCalls();
    if ((st = api.closeFile(&inst, 0, 0)) != FAE_OK)
        return failed("closeFileFAE", st);
    if ((st = api.terminate(&inst)) != FAE_OK)
        return failed("terminateFAE", st);
    const double end = nowSeconds();
    const int64_t allocEnd = allocationCalls();

    std::printf("seconds=%.6f map_seconds=%.6f records=%" PRIu64 " fields=%" PRIu64
                " text_bytes=%" PRIu64 " first_bytes=%" PRIu64 " names=%u percent=%d",
                end - start, mapped - start, records, touchedFields, touchedBytes,
                touchedFirstBytes, touchedNames, request.wPercent);
    if (allocStart >= 0)
        std::printf(" allocs_map=%" PRId64 " allocs_records=%" PRId64 " allocs_total=%" PRId64,
                    allocMapped - allocStart, allocRecords - allocMapped, allocEnd - allocStart);
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_engine_import ENGINE FILE\n");
        return 2;
    }
    return runMeasured(importFile, argc, argv);
}
