// engine_random.cpp - times records by number through the engine.
//
//   bench_engine_random ENGINE FILE
//
// Loads the engine module ENGINE by path and reads FILE the way a host that
// scrolls a preview grid does: initializeFAE for reading, openFileForMapFAE,
// getMapInfoFAE, closeFileFAE, openFileFAE; every record in order (mode 2)
// to learn their number, not timed per call; then the last record (mode 4)
// and 10,000 steps back from it (mode 3), and 10,000 records at random
// numbers (mode 5) from 1 to the smaller of 32767 and the number of
// records. Every delivered field is touched. Prints one line of key=value
// pairs: the median and the largest time of a call of each walk in
// microseconds, the seconds of the whole run and of the import part, and on
// a second line the peak memory of the run, which is made in a child
// process.
#include "bench/benchutil.h"
#include "bench/engine_api.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCalls = 10000;

uint64_t touchedFields = 0;
uint64_t touchedFirstBytes = 0;

int16_t FAE_CALL receiveField(FieldValue* lpValue) {
    ++touchedFields;
    touchedFirstBytes += static_cast<uint8_t>(lpValue->lpText[0]);
    return 0;
}

int16_t FAE_CALL receiveFieldInfo(FieldInfo*) {
    return 0;
}

// The median and the largest of the times, in microseconds.
struct Spread {
    double median;
    double most;
};

Spread spreadOf(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return {seconds[seconds.size() / 2] * 1e6, seconds.back() * 1e6};
}

int randomAccess(int, char** argv) {
    EngineApi api;
    if (!loadEngine(argv[1], api))
        return 1;
    FaeInstance inst;
    FileSpec fileSpec;
    MapInfo map;
    RecordRequest request{};
    request.lpfnReceiveField = receiveField;

    const double start = nowSeconds();
    const char* step = "";
    int16_t st = mapFile(api, inst, fileSpec, argv[2], receiveFieldInfo, map, step);
    if (st != FAE_OK)
        return failed(step, st);
    if ((st = api.openFile(&inst, &fileSpec, 0)) != FAE_OK)
        return failed("openFileFAE", st);
    request.wMode = FAE_MODE_NEXT;
    uint64_t records = 0;
    while ((st = api.getRecord(&inst, &request)) == FAE_OK)
        ++records;
    if (st != END_OF_FILE)
        return failed("getRecordFAE next", st);
    const double imported = nowSeconds();
    if (records < 2)
        return failed("too few records", 0);

    // The last record, then back from it.
    std::vector<double> previous;
    previous.reserve(kCalls);
    request.wMode = FAE_MODE_LAST;
    double t = nowSeconds();
    if ((st = api.getRecord(&inst, &request)) != FAE_OK)
        return failed("getRecordFAE last", st);
    const double lastSeconds = nowSeconds() - t;
    request.wMode = FAE_MODE_PREVIOUS;
    const int steps = static_cast<int>(std::min<uint64_t>(kCalls, records - 1));
    for (int i = 0; i < steps; ++i) {
        t = nowSeconds();
        st = api.getRecord(&inst, &request);
        previous.push_back(nowSeconds() - t);
        if (st != FAE_OK)
            return failed("getRecordFAE previous", st);
    }

    // Records at random numbers.
    const auto most = static_cast<uint32_t>(std::min<uint64_t>(records, 0x7FFF));
    uint32_t x = 12345;
    std::vector<double> at;
    at.reserve(kCalls);
    request.wMode = FAE_MODE_AT;
    for (int i = 0; i < kCalls; ++i) {
        x = x * 1664525u + 1013904223u;
        request.wRecord = static_cast<int16_t>(1 + (x >> 8) % most);
        t = nowSeconds();
        st = api.getRecord(&inst, &request);
        at.push_back(nowSeconds() - t);
        if (st != FAE_OK)
            return failed("getRecordFAE at", st);
    }
    if ((st = api.closeFile(&inst, 0, 0)) != FAE_OK)
        return failed("closeFileFAE", st);
    if ((st = api.terminate(&inst)) != FAE_OK)
        return failed("terminateFAE", st);
    const double end = nowSeconds();

    const Spread p = spreadOf(previous);
    const Spread a = spreadOf(at);
    std::printf("seconds=%.6f import_seconds=%.6f records=%" PRIu64 " last_us=%.1f"
                " previous_median_us=%.2f previous_max_us=%.1f at_median_us=%.2f"
                " at_max_us=%.1f fields=%" PRIu64 " first_bytes=%" PRIu64 "\n",
                end - start, imported - start, records, lastSeconds * 1e6, p.median, p.most,
                a.median, a.most, touchedFields, touchedFirstBytes);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_engine_random ENGINE FILE\n");
        return 2;
    }
    return runMeasured(randomAccess, argc, argv);
}
