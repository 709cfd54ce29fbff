// fuzz_host.cpp - the frame of every fuzz run.
//
// Whatever the input, no run may crash, leak, show an assertion dialog
// (unless a failure was arranged), report a failure the run does not
// explain, break a rule the checks name, or leave a file held open.
#include "fuzz_host.h"

#include "check.h"

#include "host/convhost/convhost.h"

#include <cstdio>
#include <vector>

const char* const kFuzzFile = "/fuzz/run.csv";
const char* const kFuzzOtherFile = "/fuzz/other.csv";

namespace {

const Explained* g_lpWhy = nullptr; // the running input's

int noDialogs(const char* lpszText, const char* lpszCaption, UINT) {
    // An assertion of the support library: a finding, unless an arranged
    // failure explains it; then the run goes on as after Ignore.
    if (!g_lpWhy || !g_lpWhy->bFault) {
        std::fprintf(stderr, "assertion dialog: %s: %s\n", lpszCaption ? lpszCaption : "",
                     lpszText ? lpszText : "");
        fuzzFail("no assertion dialog", __FILE__, __LINE__);
    }
    return IDIGNORE;
}

// Neither file is held by a handle of the engine: the platform refuses to
// delete a file an opener does not share for deletion. (A failed run may
// have left no file at all.)
void expectNotHeld(const char* lpszName) {
    if (!DeleteFileA(lpszName))
        FUZZ_CHECK(GetLastError() == ERROR_FILE_NOT_FOUND);
}

} // namespace

bool Explained::allows(int16_t status) const {
    return (bFault && status < 0) || (bChanged && status == FILE_CHANGED) ||
           (bWide && status == TOO_MANY_FIELDS);
}

bool Explained::allowsReport(int32_t lStatus) const {
    return bFault || lStatus == NOT_RECOGNIZED || allows(static_cast<int16_t>(lStatus));
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(platformTestServeFilesFromMemory(true));
    platformTestSetMessageBoxHook(noDialogs);
    return 0;
}

void armPartialTransfer(Explained& why, PlatformFaultOp op, uint32_t nth, uint32_t uBytes,
                        DWORD dwError) {
    FUZZ_CHECK(platformTestInjectPartialFault(op, nth, uBytes, dwError));
    if (dwError == ERROR_SUCCESS)
        why.bChanged = true;
    else
        why.bFault = true;
}

DWORD faultError(PlatformFaultOp op) {
    switch (op) {
    case PLATFORM_FAULT_ALLOC:
    case PLATFORM_FAULT_REALLOC:
    case PLATFORM_FAULT_LOCK:
    case PLATFORM_FAULT_TABLE:
    case PLATFORM_FAULT_CODEPAGE:
        return ERROR_NOT_ENOUGH_MEMORY;
    case PLATFORM_FAULT_WRITE:
        return ERROR_DISK_FULL;
    case PLATFORM_FAULT_OPEN:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_READ_FAULT;
    }
}

int fuzzOne(const uint8_t* lpData, size_t size, FuzzBody body, PlatformFaultOp opSeven) {
    FuzzRun run;
    if (!parseRun(lpData, size, run))
        return 0;
    FUZZ_CHECK(platformTestSetAnsiCodePage(run.has(FUZZ_DBCS) ? 932 : 1252));
    convhostClearReports();
    Explained why;
    g_lpWhy = &why;
    if (run.has(FUZZ_FAULT)) {
        const auto op = run.uFaultOp == 7 ? opSeven : static_cast<PlatformFaultOp>(run.uFaultOp);
        FUZZ_CHECK(platformTestInjectFault(op, run.uFaultNth, faultError(op)));
        why.bFault = true;
    }

    body(run, why);

    platformTestClearFaults();
    for (int i = 0; i < convhostReportCount(); ++i) {
        HostReport r;
        FUZZ_CHECK(convhostReportAt(i, &r));
        FUZZ_CHECK_STATUS(why.allowsReport(r.report.lStatus), r.report.lStatus);
    }
    g_lpWhy = nullptr;
    expectNotHeld(kFuzzFile);
    expectNotHeld(kFuzzOtherFile);
    return 0;
}

void putFile(const char* lpszName, const std::string& bytes) {
    FUZZ_CHECK(platformTestSetMemoryFile(lpszName, bytes.data(), bytes.size()));
}

std::string getFile(const char* lpszName) {
    std::vector<char> buf(1 << 16);
    int64_t size = platformTestGetMemoryFile(lpszName, buf.data(), buf.size());
    FUZZ_CHECK(size >= 0);
    if (static_cast<uint64_t>(size) > buf.size()) {
        buf.resize(static_cast<size_t>(size));
        size = platformTestGetMemoryFile(lpszName, buf.data(), buf.size());
    }
    return std::string(buf.data(), static_cast<size_t>(size));
}

bool fileExists(const char* lpszName) {
    char b;
    return platformTestGetMemoryFile(lpszName, &b, 0) >= 0;
}
