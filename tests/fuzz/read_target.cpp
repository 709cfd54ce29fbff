// read_target.cpp - fuzz target: the reading of a file as a host reads it:
// the field map, every record in turn, the first one again, then the
// retrievals the input names, in every mode, with or without a row of
// names, with option 99. The records are read a second time by the
// general reading rules alone and must come out the same, and the records
// by number (modes 3, 4 and 5) must be the records read in order.
//
// With FUZZ_MISUSE the host also misuses the exports: it first tries to
// initialize with a direction that is neither reading nor writing (refused,
// the file untouched), and its steps of mode 0, 6 and 7 become, in turn:
//   0  the file changes size under the engine, as another program may
//      change it: cut (record number below 0) or grown (from 0 on); what
//      was appended is never read, a cut fails with FILE_CHANGED
//   6  the file is opened again while it is open: reading starts over
//   7  a record is asked for without a ReceiveFieldProc
// And a text that begins with byte 0x1E starts with a row of more empty
// fields than a field number counts.
#include "check.h"
#include "file_text.h"
#include "fuzz_host.h"
#include "reading.h"
#include "session.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr size_t kWideRow = 32768; // fields: one more than a number counts

std::string readFileText(const FuzzRun& run) {
    if (!run.has(FUZZ_MISUSE) || run.text.empty() || run.text[0] != '\x1E')
        return fileText(run);
    const char cDelim = run.has(FUZZ_TAB) ? '\t' : ',';
    return std::string(kWideRow + run.abSteps[0], cDelim) + "x\r\n" + run.text.substr(1);
}

// initializeFAE with a direction other than reading and writing.
void oddDirection(const FuzzRun& run, const std::string& bytes) {
    static const int32_t alDirections[] = {0, 3, -1, 0x7FFF};
    FaeInstance inst{};
    FileSpec fileSpec{};
    fileSpec.lpszFileName = kFuzzFile;
    fileSpec.lFormat = FAE_FORMAT_CSVD;
    const int32_t lDirection = alDirections[run.abSteps[1] & 3];
    FUZZ_CHECK(initializeFAE(&inst, &fileSpec, 0, lDirection) == paramErr);
    FUZZ_CHECK(inst.lpContext == nullptr);
    FUZZ_CHECK(openFileFAE(&inst, &fileSpec, 0) == paramErr);
    FUZZ_CHECK(getFile(kFuzzFile) == bytes);
}

// getRecordFAE without a ReceiveFieldProc.
bool recordWithoutCallback(Session& s) {
    RecordRequest req{nullptr, FAE_MODE_NEXT, 0, 0x3C3C, -1};
    const int16_t status = getRecordFAE(&s.inst, &req);
    FUZZ_TRACE("getRecordFAE without a callback: %d\n", status);
    FUZZ_CHECK(req.lpfnReceiveField == nullptr && req.wMode == FAE_MODE_NEXT &&
               req.wHostWord8 == 0x3C3C);
    FUZZ_CHECK_STATUS(status == paramErr, status);
    FUZZ_CHECK(req.wPercent == -1);
    return true;
}

// Modes 3, 4 and 5 against the records mode 2 delivered. False when the
// session failed.
bool recordsByNumber(Session& s, const FileFacts& facts, const std::vector<Record>& records,
                     bool bMapped, const FuzzRun& run) {
    const auto n = static_cast<int32_t>(std::min<size_t>(records.size(), 0x7FFF));
    RecordAnswer a;
    auto expect = [&](int16_t wMode, int32_t k, int32_t want) {
        if (!readRecord(s, facts, wMode, static_cast<int16_t>(k), a))
            return false;
        if (want < 1 || want > static_cast<int32_t>(records.size()))
            FUZZ_CHECK(a.status == END_OF_FILE);
        else
            FUZZ_CHECK(a.status == 0 && a.fields == records[want - 1]);
        return true;
    };
    const auto total = static_cast<int32_t>(records.size());
    if (!expect(FAE_MODE_LAST, 0, bMapped ? total : 0))
        return false;
    if (bMapped) {
        for (int32_t k = total - 1; k >= 0 && k + 24 >= total; --k)
            if (!expect(FAE_MODE_PREVIOUS, 0, k))
                return false;
    }
    for (const FuzzStep& step : run.aSteps) {
        const int32_t k = n == 0 ? step.wRecord : 1 + (step.wRecord & 0x7FFF) % n;
        if (!expect(FAE_MODE_AT, k, k) || !expect(FAE_MODE_PREVIOUS, 0, k - 1))
            return false;
    }
    if (n < 0x7FFF && !expect(FAE_MODE_AT, n + 1, n + 1))
        return false;
    return expect(FAE_MODE_AT, n, n) && expect(FAE_MODE_AT, 0, 0);
}

void readRun(const FuzzRun& run, Explained& why) {
    std::string bytes = readFileText(run);
    putFile(kFuzzFile, bytes);
    const FileFacts facts(bytes);
    why.bWide = facts.bMayBeWide;
    const bool bNames = run.has(FUZZ_NAMES);
    const bool bWrap = run.has(FUZZ_WRAP);
    const bool bMisuse = run.has(FUZZ_MISUSE);
    if (bMisuse)
        oddDirection(run, bytes);

    Session s(kFuzzFile, run.has(FUZZ_TAB) ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD, why);
    const int16_t wInit =
        initializeFAE(&s.inst, &s.fileSpec, bWrap ? FAE_OPTION_WRAP : 0, FAE_DIRECTION_READ);
    if (!s.expect(wInit, {0, NOT_RECOGNIZED}))
        return;
    if (wInit == NOT_RECOGNIZED) {
        s.terminate();
        return;
    }
    // A row too wide for the map is read without one: the map would fail.
    int nFields = 0;
    if (!facts.bMayBeWide) {
        if (!s.expect(openFileForMapFAE(&s.inst, &s.fileSpec), {0}) ||
            !readMap(s, facts, bNames, &nFields) || !s.expect(closeFileFAE(&s.inst, 0, 0), {0}))
            return;
    }
    if (!s.expect(openFileFAE(&s.inst, &s.fileSpec, 0), {0}))
        return;

    // Every record in turn. Each one consumes at least one byte, so more
    // calls than bytes mean the engine no longer moves on.
    std::vector<Record> records;
    RecordAnswer a;
    if (!bWrap) {
        int16_t wLastPercent = 0;
        for (size_t n = 0;; ++n) {
            FUZZ_CHECK(n <= bytes.size());
            if (!readRecord(s, facts, FAE_MODE_NEXT, 0, a))
                return;
            if (a.status == END_OF_FILE)
                break;
            // Only a failed position query could spoil the progress, and it
            // now fails the call.
            FUZZ_CHECK(a.wPercent >= wLastPercent);
            wLastPercent = a.wPercent;
            // Without a row of names the rows are those the map counted.
            if (!bNames && !facts.bMayBeWide)
                FUZZ_CHECK(a.fields.back().wFieldNum <= nFields);
            records.push_back(a.fields);
        }
        // The same records by the general reading rules alone, from the top:
        // the quick path must cut every field as they do.
        forceGeneralReadingRules(true);
        std::vector<Record> general;
        for (int16_t wMode = FAE_MODE_FIRST;; wMode = FAE_MODE_NEXT) {
            FUZZ_CHECK(general.size() <= records.size());
            const bool bRead = readRecord(s, facts, wMode, 0, a);
            if (!bRead || a.status == END_OF_FILE)
                break;
            general.push_back(a.fields);
        }
        forceGeneralReadingRules(false);
        if (a.status != END_OF_FILE)
            return; // a fault injected into the second reading ended it
        FUZZ_CHECK(general == records);

        // The records by number are the records read in order: the last
        // (only with the map, which counts them), the ones before it
        // backwards, and numbers the input names.
        if (!recordsByNumber(s, facts, records, !facts.bMayBeWide, run))
            return;

        // The first record again, from the top.
        if (!bNames) {
            if (!readRecord(s, facts, FAE_MODE_FIRST, 0, a))
                return;
            FUZZ_CHECK(a.status == (records.empty() ? END_OF_FILE : 0));
            FUZZ_CHECK(records.empty() || a.fields == records.front());
        }
    }

    bool bTouched = false; // the file changed since it was first opened
    bool bAsOpened = true; // records are those of the file at the last open
    for (size_t i = 0; i < 8; ++i) {
        const FuzzStep& step = run.aSteps[i];
        const bool bOdd = step.wMode == 0 || step.wMode > FAE_MODE_AT;
        if (!bMisuse || !bOdd) {
            if (!readRecord(s, facts, step.wMode, step.wRecord, a))
                return;
            continue;
        }
        if (step.wMode == 0) {
            // Cut to an eighth's multiple, or grown by a copy of its start.
            if (step.wRecord < 0) {
                bytes.resize(bytes.size() * static_cast<size_t>(step.wRecord + 4) / 4);
                why.bChanged = true;
            } else {
                bytes += bytes.substr(0, static_cast<size_t>(step.wRecord) * 97);
            }
            putFile(kFuzzFile, bytes);
            bTouched = true;
            // Grown, the file is read as it was at the open.
            if (!why.bChanged && bAsOpened && !bNames && !bWrap) {
                if (!readRecord(s, facts, FAE_MODE_FIRST, 0, a))
                    return;
                FUZZ_CHECK(records.empty() || a.fields == records.front());
            }
        } else if (step.wMode == 6) {
            if (!s.expect(openFileFAE(&s.inst, &s.fileSpec, 0), {0}))
                return;
            bAsOpened = !bTouched;
            if (!bTouched && !bNames && !bWrap) {
                if (!readRecord(s, facts, FAE_MODE_NEXT, 0, a))
                    return;
                FUZZ_CHECK(records.empty() ? a.status == END_OF_FILE : a.fields == records.front());
            }
        } else if (!recordWithoutCallback(s)) {
            return;
        }
    }
    if (!s.expect(closeFileFAE(&s.inst, 0, 0), {0}) || !s.expect(closeFileFAE(&s.inst, 0, 0), {0}))
        return;
    s.terminate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* lpData, size_t size) {
    return fuzzOne(lpData, size, readRun, PLATFORM_FAULT_TABLE);
}
