// map_target.cpp - fuzz target: the field map of a file (getMapInfoFAE),
// then every record, whose fields must lie within the map. With
// FUZZ_MISUSE the host also asks for the map without its callback, opens
// the file for the map a second time while it is open, and asks for the
// map twice: the second answer is the first. The map is read again by the
// general rules alone and with the SSE2 scanner, and must come out the same.
#include "check.h"
#include "file_text.h"
#include "fuzz_host.h"
#include "reading.h"
#include "session.h"

namespace {

// getMapInfoFAE without a ReceiveFieldInfoProc.
bool mapWithoutCallback(Session& s) {
    MapInfo map{};
    map.wHostWord0 = 0x5A5A;
    const int16_t status = getMapInfoFAE(&s.inst, nullptr, &map);
    FUZZ_TRACE("getMapInfoFAE without a callback: %d\n", status);
    FUZZ_CHECK_STATUS(status == paramErr, status);
    FUZZ_CHECK(map.wHostWord0 == 0x5A5A && map.wHostWord2 == 0);
    return true;
}

void mapRun(const FuzzRun& run, Explained& why) {
    const std::string bytes = fileText(run);
    putFile(kFuzzFile, bytes);
    const FileFacts facts(bytes);
    why.bWide = facts.bMayBeWide;
    const bool bNames = run.has(FUZZ_NAMES);
    const bool bMisuse = run.has(FUZZ_MISUSE);

    Session s(kFuzzFile, run.has(FUZZ_TAB) ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD, why);
    const int16_t wInit = initializeFAE(
        &s.inst, &s.fileSpec, run.has(FUZZ_WRAP) ? FAE_OPTION_WRAP : 0, FAE_DIRECTION_READ);
    if (!s.expect(wInit, {0, NOT_RECOGNIZED}))
        return;
    if (wInit == NOT_RECOGNIZED) {
        s.terminate();
        return;
    }
    if (!s.expect(openFileForMapFAE(&s.inst, &s.fileSpec), {0}))
        return;
    if (bMisuse &&
        (!mapWithoutCallback(s) || !s.expect(openFileForMapFAE(&s.inst, &s.fileSpec), {0})))
        return;
    int nFields = 0;
    if (!readMap(s, facts, bNames, &nFields))
        return;
    // The same map by the general rules alone, and with the SSE2 scanner
    // where the processor offers AVX2: every way of scanning counts alike.
    for (auto* lpfnForce : {forceGeneralReadingRules, forceSse2Scanner}) {
        lpfnForce(true);
        int nOther = 0;
        const bool bRead = readMap(s, facts, bNames, &nOther);
        lpfnForce(false);
        if (!bRead)
            return;
        FUZZ_CHECK(nOther == nFields);
    }
    if (bMisuse) {
        int nAgain = 0;
        if (!readMap(s, facts, bNames, &nAgain))
            return;
        FUZZ_CHECK(nAgain == nFields);
    }
    if (!s.expect(closeFileFAE(&s.inst, 0, 0), {0}) ||
        !s.expect(openFileFAE(&s.inst, &s.fileSpec, 0), {0}))
        return;

    // Without a row of names the rows are those the map counted. Each
    // record consumes at least one byte.
    RecordAnswer a;
    for (size_t n = 0; !run.has(FUZZ_WRAP); ++n) {
        FUZZ_CHECK(n <= bytes.size());
        if (!readRecord(s, facts, FAE_MODE_NEXT, 0, a))
            return;
        if (a.status == END_OF_FILE)
            break;
        if (!bNames && !facts.bMayBeWide)
            FUZZ_CHECK(a.fields.back().wFieldNum <= nFields);
    }
    if (!s.expect(closeFileFAE(&s.inst, 0, 0), {0}))
        return;
    s.terminate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* lpData, size_t size) {
    return fuzzOne(lpData, size, mapRun, PLATFORM_FAULT_TABLE);
}
