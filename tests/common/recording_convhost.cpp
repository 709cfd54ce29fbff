// recording_convhost.cpp - the tests' host library. Its error handler keeps
// a copy of every report for the tests to inspect.
#include "recorded_reports.h"

#include <cstring>
#include <vector>

namespace {

// Appends a copy of each report passed to the error handler to one list, which the count and get
// functions read by index and the clear function empties. The list has no lock, so calls must not
// overlap.
std::vector<RecordedReport>& reports() {
    static std::vector<RecordedReport> v;
    return v;
}

void copyText(char* dst, size_t size, const char* src) {
    if (!src) {
        dst[0] = 0;
        return;
    }
    // strncpy writes no terminator when src fills the space, so the last byte is set separately: a
    // 300-byte field keeps at most 299 characters.
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = 0;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t FAE_CALL ERRORHANDLERCH(ErrorReport* lpReport) {
    RecordedReport r{};
    if (lpReport) {
        r.report = *lpReport;
        r.bHadFileName = lpReport->lpszFileName != nullptr;
        copyText(r.szFileName, sizeof r.szFileName, lpReport->lpszFileName);
        copyText(r.szSourceFile, sizeof r.szSourceFile, lpReport->lpszSourceFile);
    }
    // A null report is recorded as well, as an all-zero entry.
    reports().push_back(r);
    return 0;
}

int convhostTestReportCount() {
    return static_cast<int>(reports().size());
}

bool convhostTestGetReport(int i, RecordedReport* lpOut) {
    if (i < 0 || i >= convhostTestReportCount())
        return false;
    *lpOut = reports()[static_cast<size_t>(i)];
    return true;
}

void convhostTestClear() {
    reports().clear();
}
}
