// import_run.cpp - a host's import of a fuzzed file: recognition, the field
// map, every record in turn, then retrievals in the modes the input names.
#include "check.h"
#include "reading.h"
#include "runs.h"

#include <cstdio>

namespace {

std::string padding(const FuzzRun& run) {
    const char* lpszLine = run.has(FUZZ_TAB) ? "ab\tcd\r\n" : "ab,cd\r\n";
    std::string pad;
    switch (run.padding) {
    case Padding::None:
        return pad;
    case Padding::Lines:
        while (pad.size() + 7 <= run.uPadTo)
            pad += lpszLine;
        break;
    case Padding::LongField:
        pad = lpszLine; // a first line that the sniffer recognizes
        break;
    case Padding::LongQuoted:
        pad = lpszLine;
        pad += '"';
        break;
    }
    pad.resize(run.uPadTo, 'x');
    return pad;
}

} // namespace

void runImport(const FuzzRun& run, const std::string& path, bool bFaults) {
    const std::string bytes = padding(run) + run.text;
    writeWholeFile(path, bytes);
    FileFacts facts;
    facts.size = bytes.size();
    facts.bHasZero = bytes.find('\0') != std::string::npos;
    const bool bNames = run.has(FUZZ_NAMES);
    const bool bWrap = run.has(FUZZ_WRAP);
    const uint32_t lFormat = run.has(FUZZ_TAB) ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD;

    // Recognition, as the host asks before it chooses the engine.
    FileSpec probe{};
    probe.lFormat = 0x55555555;
    probe.lpszFileName = path.c_str();
    RecognizeReply reply{&probe, 0x66666666, 0x77777777};
    FaeInstance probeInst{};
    probeInst.lFaeId = 0x4655;
    const int16_t wRecognized = recognizeFileFAE(&probeInst, &reply);
    if (wRecognized == 0) {
        FUZZ_CHECK(reply.lFormat == FAE_FORMAT_CSV || reply.lFormat == FAE_FORMAT_TSV ||
                   reply.lFormat == FAE_FORMAT_TSVD);
        FUZZ_CHECK(probe.lFormat == reply.lFormat && probe.lFaeId == 0x4655 &&
                   probe.lSignature == FAE_SIGNATURE && probe.lFormatFlags == FAE_FORMAT_FLAGS &&
                   probe.lFormatFlagsEx == FAE_FORMAT_FLAGS_EX &&
                   reply.lFormatFlagsEx == FAE_FORMAT_FLAGS_EX);
    } else {
        FUZZ_CHECK(wRecognized == NOT_RECOGNIZED || (bFaults && wRecognized < 0));
        FUZZ_CHECK(reply.lFormat == 0x66666666 && reply.lFormatFlagsEx == 0x77777777 &&
                   probe.lFormat == 0x55555555);
    }
    FUZZ_CHECK(probeInst.lpContext == nullptr);

    Session s(path, lFormat, bFaults);
    const int16_t wInit =
        initializeFAE(&s.inst, &s.fileSpec, bWrap ? FAE_OPTION_WRAP : 0, FAE_DIRECTION_READ);
    if (!s.expect(wInit, {0, NOT_RECOGNIZED}))
        return;
    if (!bFaults)
        FUZZ_CHECK((wInit == 0) == (wRecognized == 0));
    if (wInit == NOT_RECOGNIZED) {
        s.terminate();
        return;
    }

    int nFields = 0;
    if (!s.expect(openFileForMapFAE(&s.inst, &s.fileSpec), {0}) || !readMap(s, bNames, &nFields) ||
        !s.expect(closeFileFAE(&s.inst, 0, 0), {0}) ||
        !s.expect(openFileFAE(&s.inst, &s.fileSpec, 0), {0}))
        return;

    // Every record in turn. Each one consumes at least one byte, so more
    // calls than bytes mean the engine no longer moves on.
    RecordAnswer a;
    Record first;
    bool bAny = false;
    if (!bWrap) {
        int16_t wLastPercent = 0;
        size_t n = 0;
        for (;; ++n) {
            FUZZ_CHECK(n <= bytes.size());
            if (!readRecord(s, facts, FAE_MODE_NEXT, 0, a))
                return;
            if (a.status == END_OF_FILE)
                break;
            // A failed position query (which nothing checks) spoils only
            // the progress.
            FUZZ_CHECK(a.wPercent >= wLastPercent || bFaults);
            wLastPercent = a.wPercent;
            // Without a row of names the rows are those the map counted.
            if (!bNames)
                FUZZ_CHECK(a.fields.back().wFieldNum <= nFields);
            if (!bAny)
                first = a.fields;
            bAny = true;
        }
        // The first record again, from the top.
        if (!bNames) {
            if (!readRecord(s, facts, FAE_MODE_FIRST, 0, a))
                return;
            FUZZ_CHECK(a.status == (bAny ? 0 : END_OF_FILE));
            FUZZ_CHECK(a.fields == first);
        }
    }

    for (const FuzzStep& step : run.aSteps) {
        if (!readRecord(s, facts, step.wMode, step.wRecord, a))
            return;
    }
    if (!s.expect(closeFileFAE(&s.inst, 0, 0), {0}) || !s.expect(closeFileFAE(&s.inst, 0, 0), {0}))
        return;
    s.terminate();
}
