// threads_target.cpp - fuzz target: a file read as a host reads it twice,
// once by one thread and once with the reading threads forced (two or
// three workers, by the file's length: the record pass's worker reading
// its blocks itself, or a second one reading them ahead; field map chunks
// of 61 bytes, record pass slots of a few fields), which must agree event
// for event: every call's status, the
// fields and field infos it handed over, its progress, the last error at
// its return and the reports the host library received. The steps of the
// input name the retrievals after the reading in order; with FUZZ_MISUSE
// the file is cut (steps of mode 0) or grown (mode 6) between two calls,
// as another program may change it. A fault the input arranges is
// arranged alike for both readings (the engine then keeps to one thread).
#include "check.h"
#include "file_text.h"
#include "fuzz_host.h"
#include "reading.h"

#include "host/convhost/convhost.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string>* g_lpLines = nullptr;
std::string g_fields;

int16_t FAE_CALL takeField(FieldValue* lpValue) {
    g_fields += "|" + std::to_string(lpValue->wFieldNum) + ":" +
                std::to_string(lpValue->lDataSize) + "=" +
                std::string(lpValue->lpText, lpValue->lDataSize ? lpValue->lDataSize - 1 : 0);
    return 0;
}

int16_t FAE_CALL takeInfo(FieldInfo* lpInfo) {
    g_fields += "|" + std::to_string(lpInfo->wFieldNum) + "=" + lpInfo->szName;
    return 0;
}

// The call's line: what, its status, what it handed over, the last error
// and the reports since the call before.
void note(const std::string& what, int16_t status) {
    const DWORD dwErr = GetLastError();
    std::string line =
        what + " -> " + std::to_string(status) + g_fields + " err " + std::to_string(dwErr);
    for (int i = 0; i < convhostReportCount(); ++i) {
        HostReport r;
        FUZZ_CHECK(convhostReportAt(i, &r));
        line += " report(" + std::to_string(r.report.lKind) + "," +
                std::to_string(r.report.lStatus) + "," + std::to_string(r.report.lSysError) + "," +
                std::to_string(r.report.lSourceLine) + "," + r.szSourceFile + ")";
    }
    convhostClearReports();
    g_fields.clear();
    FUZZ_TRACE("%s\n", line.c_str());
    g_lpLines->push_back(line);
}

// One reading of the file of bytes; the file is put anew first.
std::vector<std::string> transcript(const FuzzRun& run, const std::string& bytes, bool bThreads,
                                    Explained& why) {
    std::vector<std::string> lines;
    g_lpLines = &lines;
    g_fields.clear();
    putFile(kFuzzFile, bytes);
    forceReadingThreads(bThreads ? 2 + static_cast<uint32_t>(bytes.size() % 2) : 0);
    platformTestClearFaults();
    if (run.has(FUZZ_FAULT)) {
        const auto op =
            run.uFaultOp == 7 ? PLATFORM_FAULT_READ : static_cast<PlatformFaultOp>(run.uFaultOp);
        FUZZ_CHECK(platformTestInjectFault(op, run.uFaultNth, faultError(op)));
    }
    convhostClearReports();

    FaeInstance inst{};
    FileSpec fileSpec{};
    fileSpec.lpszFileName = kFuzzFile;
    fileSpec.lFormat = run.has(FUZZ_TAB) ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD;
    MapInfo map{};
    map.wNamesInFirstRow = run.has(FUZZ_NAMES) ? 1 : 0;
    RecordRequest req{};
    req.lpfnReceiveField = takeField;
    const auto record = [&](int16_t wMode, int16_t wRecord) {
        req.wMode = wMode;
        req.wRecord = wRecord;
        req.wPercent = -1;
        // A value of the host's own: what the call leaves shows whatever
        // of its reading touched the last error.
        SetLastError(0x20000001);
        const int16_t status = getRecordFAE(&inst, &req);
        note("record " + std::to_string(wMode) + "/" + std::to_string(wRecord) + " percent " +
                 std::to_string(req.wPercent),
             status);
        return status;
    };

    const int16_t wInit = initializeFAE(&inst, &fileSpec, run.has(FUZZ_WRAP) ? FAE_OPTION_WRAP : 0,
                                        FAE_DIRECTION_READ);
    note("initialize", wInit);
    if (inst.lpContext) {
        note("open for map", openFileForMapFAE(&inst, &fileSpec));
        note("map", getMapInfoFAE(&inst, takeInfo, &map));
        note("close", closeFileFAE(&inst, 0, 0));
        note("open", openFileFAE(&inst, &fileSpec, 0));
        // Every record in turn (each takes a byte at least), and one more.
        for (size_t n = 0; n <= bytes.size() + 1; ++n) {
            const int16_t status = record(FAE_MODE_NEXT, 0);
            if (status != 0 || run.has(FUZZ_WRAP))
                break;
        }
        std::string now = bytes;
        for (const FuzzStep& step : run.aSteps) {
            if (run.has(FUZZ_MISUSE) && (step.wMode == 0 || step.wMode == 6)) {
                if (step.wMode == 0)
                    now.resize(now.size() * static_cast<size_t>((step.wRecord + 4) & 3) / 4);
                else
                    now += now.substr(0, static_cast<size_t>(step.wRecord & 15) * 37);
                why.bChanged = true;
                putFile(kFuzzFile, now);
                lines.push_back("changed to " + std::to_string(now.size()));
                continue;
            }
            record(step.wMode, step.wRecord);
            for (int k = 0; k < 3; ++k)
                record(FAE_MODE_NEXT, 0);
        }
        note("close", closeFileFAE(&inst, 0, 0));
        note("terminate", terminateFAE(&inst));
    }
    forceReadingThreads(0);
    g_lpLines = nullptr;
    return lines;
}

void threadsRun(const FuzzRun& run, Explained& why) {
    const std::string bytes = fileText(run);
    why.bWide = FileFacts(bytes).bMayBeWide;
    if (run.has(FUZZ_FAULT))
        why.bFault = true;
    const std::vector<std::string> one = transcript(run, bytes, false, why);
    const std::vector<std::string> threads = transcript(run, bytes, true, why);
    FUZZ_CHECK(threads.size() == one.size());
    for (size_t i = 0; i < one.size(); ++i) {
        if (threads[i] != one[i]) {
            std::fprintf(stderr, "one thread: %s\nthreads:    %s\n", one[i].c_str(),
                         threads[i].c_str());
            fuzzFail("the threads read as one thread", __FILE__, __LINE__);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* lpData, size_t size) {
    return fuzzOne(lpData, size, threadsRun, PLATFORM_FAULT_READ);
}
