// recorded_reports.h - what the tests' host library received.
//
// The tests' CONVHOST.DLL / libconvhost.so exports ERRORHANDLERCH, which
// copies every ErrorReport it receives, with the texts it points to.
#pragma once

#include "sepatext/faehost.h"

#include <cstdint>

extern "C" {

// One received report, texts copied out of the engine's memory.
struct RecordedReport {
    ErrorReport report;    // as received (its pointers are stale afterwards)
    char szFileName[300];  // the file name, "" when the pointer was null
    char szSourceFile[64]; // the reporting module
    bool bHadFileName;
};

__attribute__((visibility("default"))) int convhostTestReportCount();
// Copies report i (0 = the oldest); false when there is none.
__attribute__((visibility("default"))) bool convhostTestGetReport(int i, RecordedReport* lpOut);
__attribute__((visibility("default"))) void convhostTestClear();
}
