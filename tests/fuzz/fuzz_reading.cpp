// fuzz_reading.cpp - the libFuzzer entry: each input is one run of the
// engine through its exports, as a host drives it, on a file of its own.
//
// Whatever the input, no run may crash, leak, show an assertion dialog
// (unless a fault was armed), report a failure other than NOT_RECOGNIZED
// (idem), break a rule the checks name, or leave its file held open.
#include "check.h"
#include "fuzz_input.h"
#include "runs.h"

#include "host/convhost/convhost.h"
#include "platform/testhooks.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_dir;
std::string g_file;
bool g_bFaultArmed = false;

int noDialogs(const char* lpszText, const char* lpszCaption, UINT uType) {
    // An assertion of the support library: a finding, unless an injected
    // failure explains it; then the run goes on as after Ignore.
    if (!g_bFaultArmed) {
        std::fprintf(stderr, "assertion dialog: %s: %s\n", lpszCaption ? lpszCaption : "",
                     lpszText ? lpszText : "");
        fuzzFail("no assertion dialog", __FILE__, __LINE__);
    }
    return IDIGNORE;
}

void removeFiles() {
    unlink(g_file.c_str());
    rmdir(g_dir.c_str());
}

// The failure an operation's injected fault answers with.
DWORD faultError(PlatformFaultOp op) {
    switch (op) {
    case PLATFORM_FAULT_ALLOC:
    case PLATFORM_FAULT_REALLOC:
    case PLATFORM_FAULT_LOCK:
        return ERROR_NOT_ENOUGH_MEMORY;
    case PLATFORM_FAULT_WRITE:
        return ERROR_DISK_FULL;
    case PLATFORM_FAULT_OPEN:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_READ_FAULT;
    }
}

} // namespace

void writeWholeFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
}

std::string readWholeFile(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(f != nullptr);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    std::fclose(f);
    return bytes;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* lpszTmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(lpszTmp && *lpszTmp ? lpszTmp : "/tmp") + "/sepafuzz.XXXXXX";
    FUZZ_CHECK(mkdtemp(tmpl.data()) != nullptr);
    g_dir = tmpl;
    g_file = g_dir + "/run.csv";
    std::atexit(removeFiles);
    platformTestSetMessageBoxHook(noDialogs);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* lpData, size_t size) {
    FuzzRun run;
    if (!parseRun(lpData, size, run))
        return 0;
    const unsigned uCodePage = run.has(FUZZ_DBCS) ? 932 : 1252;
    FUZZ_CHECK(platformTestSetAnsiCodePage(uCodePage));
    convhostClearReports();
    g_bFaultArmed = run.has(FUZZ_FAULT) && run.uFaultOp < PLATFORM_FAULT_COUNT;
    if (g_bFaultArmed) {
        const auto op = static_cast<PlatformFaultOp>(run.uFaultOp);
        FUZZ_CHECK(platformTestInjectFault(op, run.uFaultNth, faultError(op)));
    }

    if (run.has(FUZZ_EXPORT))
        runExport(run, g_file, g_bFaultArmed);
    else
        runImport(run, g_file, g_bFaultArmed);

    platformTestClearFaults();
    if (!g_bFaultArmed) {
        // Only "not recognized" is reported when nothing failed.
        for (int i = 0; i < convhostReportCount(); ++i) {
            HostReport r;
            FUZZ_CHECK(convhostReportAt(i, &r));
            FUZZ_CHECK(r.report.lStatus == NOT_RECOGNIZED);
        }
    }
    g_bFaultArmed = false;
    // No handle of the engine still holds the file: the platform refuses
    // to delete a file that an opener does not share for deletion.
    // (A failed export may have left no file at all.)
    if (!DeleteFileA(g_file.c_str()))
        FUZZ_CHECK(GetLastError() == ERROR_FILE_NOT_FOUND);
    return 0;
}
