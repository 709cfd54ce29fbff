// engine_support.cpp - loading the engine the way a host does.
#include "engine_support.h"

#include <gtest/gtest.h>

#ifndef SEPATEXT_MODULE_NAME
#error "SEPATEXT_MODULE_NAME must name the engine module file"
#endif

namespace {

// Loads the engine module by name, resolves its exports into one table the tests share, and hands
// over the reports the host library recorded. Taking the reports also empties the record, so a
// test sees only what came since the last take or clear.
void* findExport(void* lpModule, const char* lpszName) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lpModule), lpszName));
}

EngineApi load() {
    EngineApi api{};
    api.hModule = LoadLibraryA(SEPATEXT_MODULE_NAME);
    if (!api.hModule) {
        ADD_FAILURE() << "cannot load " << SEPATEXT_MODULE_NAME << ", error " << GetLastError();
        return api;
    }
    if (const char* lpszMissing = faeResolveExports(&api, findExport, api.hModule))
        ADD_FAILURE() << "export missing: " << lpszMissing;
    return api;
}

} // namespace

const EngineApi& EngineApi::get() {
    // A failed load is kept too: load() runs once, so later calls return the same table without
    // trying again.
    static const EngineApi api = load();
    return api;
}

const char* EngineApi::moduleName() {
    return SEPATEXT_MODULE_NAME;
}

std::vector<RecordedReport> takeReports() {
    std::vector<RecordedReport> v;
    const int n = convhostTestReportCount();
    for (int i = 0; i < n; ++i) {
        RecordedReport r{};
        convhostTestGetReport(i, &r);
        v.push_back(r);
    }
    convhostTestClear();
    return v;
}

void clearReports() {
    convhostTestClear();
}
