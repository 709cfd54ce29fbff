// convhost.h - the host library the sepatext command ships: CONVHOST.DLL on
// Windows, libconvhost.so on Linux.
//
// The engine hands every failure report to ERRORHANDLERCH in this library.
// The handler keeps a copy of the last few reports, texts included, and the
// command reads them back through the accessors below to tell the person
// which module and line reported a failure.
#pragma once

#include "sepatext/faehost.h"

#include <cstdint>

#define CONVHOST_API extern "C" __attribute__((visibility("default")))

// One report as the handler received it, with the texts it pointed to.
struct HostReport {
    ErrorReport report;    // the record as received; its pointers are stale
    char szFileName[300];  // the file the report concerns, "" when none
    char szSourceFile[64]; // the reporting source module
};

// How many reports are kept (the newest ones).
constexpr int kHostReportsKept = 8;

CONVHOST_API int32_t FAE_CALL ERRORHANDLERCH(ErrorReport* lpReport);

// Number of reports kept since the last clear, at most kHostReportsKept.
CONVHOST_API int convhostReportCount();
// Copies report i (0 = the oldest kept) into *lpOut; false when there is none.
CONVHOST_API bool convhostReportAt(int i, HostReport* lpOut);
// Forgets every kept report.
CONVHOST_API void convhostClearReports();
