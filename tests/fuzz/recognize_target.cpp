// recognize_target.cpp - fuzz target: the recognition of a file, by
// recognizeFileFAE and again by initializeFAE for reading, which must
// agree. With FUZZ_MISUSE the file ends early under the sample's read, as
// when another program cuts it: the call fails with FILE_CHANGED rather
// than judging a cut sample.
#include "check.h"
#include "file_text.h"
#include "fuzz_host.h"
#include "session.h"

#include "host/convhost/convhost.h"

#include <algorithm>

namespace {

void recognizeRun(const FuzzRun& run, Explained& why) {
    const std::string bytes = fileText(run);
    putFile(kFuzzFile, bytes);
    const size_t uSample = std::min(bytes.size(), kStreamBuffer);
    const bool bCut = run.has(FUZZ_MISUSE) && uSample != 0;
    if (bCut) {
        const auto uGot = static_cast<uint32_t>(uSample * run.abSteps[0] / 256);
        armPartialTransfer(why, PLATFORM_FAULT_READ, 1, uGot, ERROR_SUCCESS);
    }

    FileSpec probe{};
    probe.lFormat = 0x55555555;
    probe.lpszFileName = kFuzzFile;
    RecognizeReply reply{&probe, 0x66666666, 0x77777777};
    FaeInstance probeInst{};
    probeInst.lFaeId = 0x4655;
    const int16_t wRecognized = recognizeFileFAE(&probeInst, &reply);
    FUZZ_TRACE("recognizeFileFAE: %d, format %08x\n", wRecognized, reply.lFormat);
    FUZZ_CHECK(probeInst.lpContext == nullptr);
    if (wRecognized == 0) {
        FUZZ_CHECK(reply.lFormat == FAE_FORMAT_CSV || reply.lFormat == FAE_FORMAT_TSV ||
                   reply.lFormat == FAE_FORMAT_TSVD);
        FUZZ_CHECK(probe.lFormat == reply.lFormat && probe.lFaeId == 0x4655 &&
                   probe.lSignature == FAE_SIGNATURE && probe.lFormatFlags == FAE_FORMAT_FLAGS &&
                   probe.lFormatFlagsEx == FAE_FORMAT_FLAGS_EX &&
                   reply.lFormatFlagsEx == FAE_FORMAT_FLAGS_EX);
    } else {
        FUZZ_CHECK_STATUS(wRecognized == NOT_RECOGNIZED || why.allows(wRecognized), wRecognized);
        FUZZ_CHECK(reply.lFormat == 0x66666666 && reply.lFormatFlagsEx == 0x77777777 &&
                   probe.lFormat == 0x55555555);
    }
    if (bCut && !why.bFault) {
        FUZZ_CHECK_STATUS(wRecognized == FILE_CHANGED, wRecognized);
        HostReport r;
        FUZZ_CHECK(convhostReportCount() == 1 && convhostReportAt(0, &r));
        FUZZ_CHECK(r.report.lKind == 1 && r.report.lSourceLine == 534 &&
                   std::string(r.szFileName) == kFuzzFile);
        return;
    }

    // initializeFAE decides as recognition did.
    Session s(kFuzzFile, run.has(FUZZ_TAB) ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD, why);
    const int16_t wInit = initializeFAE(&s.inst, &s.fileSpec, 0, FAE_DIRECTION_READ);
    if (!s.expect(wInit, {0, NOT_RECOGNIZED}))
        return;
    if (!why.bFault)
        FUZZ_CHECK((wInit == 0) == (wRecognized == 0));
    s.terminate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* lpData, size_t size) {
    return fuzzOne(lpData, size, recognizeRun, PLATFORM_FAULT_TABLE);
}
