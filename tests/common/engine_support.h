// engine_support.h - the engine as a host sees it: the module loaded by
// name and its exports resolved by their upper-case names.
#pragma once

#include "platform/win32.h"
#include "recorded_reports.h"
#include "sepatext/faehost.h"

#include <string>
#include <vector>

struct EngineApi : FaeExports {
    HMODULE hModule = nullptr;

    // The engine module, loaded once per test program (fails the test when
    // it cannot be loaded or an export is missing).
    static const EngineApi& get();
    // The file name of the module ("SEPATEXT.FAE" or "libsepatext.so").
    static const char* moduleName();
};

// The reports the tests' host library has received since the last clear.
std::vector<RecordedReport> takeReports();
void clearReports();
