// engine_support.cpp - loading the engine the way a host does.
#include "engine_support.h"

#include <gtest/gtest.h>

#ifndef SEPATEXT_MODULE_NAME
#error "SEPATEXT_MODULE_NAME must name the engine module file"
#endif

namespace {

template <class F> void resolve(HMODULE h, const char* name, F& slot) {
    FARPROC p = GetProcAddress(h, name);
    if (!p)
        ADD_FAILURE() << "export missing: " << name;
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

EngineApi load() {
    EngineApi api;
    api.hModule = LoadLibraryA(SEPATEXT_MODULE_NAME);
    if (!api.hModule) {
        ADD_FAILURE() << "cannot load " << SEPATEXT_MODULE_NAME << ", error " << GetLastError();
        return api;
    }
    resolve(api.hModule, "GETFORMATSFAE", api.getFormatList);
    resolve(api.hModule, "RECOGNIZEFAE", api.recognizeFile);
    resolve(api.hModule, "INITIALIZEFAE", api.initialize);
    resolve(api.hModule, "OPENFILEFAE", api.openFile);
    resolve(api.hModule, "OPENFILEMAPFAE", api.openFileForMap);
    resolve(api.hModule, "GETMAPINFOFAE", api.getMapInfo);
    resolve(api.hModule, "PUTMAPINFOFAE", api.putMapInfo);
    resolve(api.hModule, "GETRECORDFAE", api.getRecord);
    resolve(api.hModule, "PUTRECORDFAE", api.putRecord);
    resolve(api.hModule, "CLOSEFILEFAE", api.closeFile);
    resolve(api.hModule, "TERMINATEFAE", api.terminate);
    resolve(api.hModule, "ABORTFAE", api.abort);
    resolve(api.hModule, "GETFORMATDESCFAE", api.getFormatDesc);
    resolve(api.hModule, "GETDEFAULTFILEFAE", api.getDefaultFile);
    return api;
}

} // namespace

const EngineApi& EngineApi::get() {
    static const EngineApi api = load();
    return api;
}

const char* EngineApi::moduleName() { return SEPATEXT_MODULE_NAME; }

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

void clearReports() { convhostTestClear(); }
