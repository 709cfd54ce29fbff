// convhost.cpp - the error handler of the sepatext command's host library.
#include "host/convhost/convhost.h"

#include <cstring>

namespace {

// The newest reports in a ring; nothing here allocates, so the handler
// cannot fail whatever state the engine is in.
struct ReportRing {
    HostReport aReports[kHostReportsKept];
    int nNext = 0;  // slot of the next report
    int nCount = 0; // reports kept, at most kHostReportsKept
};

ReportRing ring;

void copyText(char* lpDst, size_t size, const char* lpSrc) {
    if (!lpSrc) {
        lpDst[0] = 0;
        return;
    }
    size_t n = 0;
    while (n + 1 < size && lpSrc[n])
        ++n;
    std::memcpy(lpDst, lpSrc, n);
    lpDst[n] = 0;
}

} // namespace

CONVHOST_API int32_t FAE_CALL ERRORHANDLERCH(ErrorReport* lpReport) {
    if (!lpReport)
        return 0;
    HostReport& r = ring.aReports[ring.nNext];
    r.report = *lpReport;
    copyText(r.szFileName, sizeof r.szFileName, lpReport->lpszFileName);
    copyText(r.szSourceFile, sizeof r.szSourceFile, lpReport->lpszSourceFile);
    ring.nNext = (ring.nNext + 1) % kHostReportsKept;
    if (ring.nCount < kHostReportsKept)
        ++ring.nCount;
    return 0;
}

CONVHOST_API int convhostReportCount() {
    return ring.nCount;
}

CONVHOST_API bool convhostReportAt(int i, HostReport* lpOut) {
    if (i < 0 || i >= ring.nCount || !lpOut)
        return false;
    const int nOldest = (ring.nNext - ring.nCount + kHostReportsKept) % kHostReportsKept;
    *lpOut = ring.aReports[(nOldest + i) % kHostReportsKept];
    return true;
}

CONVHOST_API void convhostClearReports() {
    ring.nNext = 0;
    ring.nCount = 0;
}
