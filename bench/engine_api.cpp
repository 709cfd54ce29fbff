// engine_api.cpp - loading the engine module with the dynamic linker.
#include "bench/engine_api.h"

#include <cstdio>

#include <dlfcn.h>

namespace {

// Adapts dlsym to the callback that faeResolveExports takes; the module handle comes back as its
// first argument.
void* findExport(void* module, const char* name) {
    return dlsym(module, name);
}

} // namespace

bool loadEngine(const char* path, EngineApi& api) {
    // RTLD_NOW makes an unresolved function fail here instead of in the middle of a timed run;
    // RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded later.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        std::printf("error=load reason=\"%s\"\n", why ? why : "dlopen failed");
        return false;
    }
    if (const char* missing = faeResolveExports(&api, findExport, module)) {
        std::printf("error=load reason=\"export missing: %s\"\n", missing);
        return false;
    }
    // The module stays loaded, since the pointers now in api lead into it.
    return true;
}

int failed(const char* step, int16_t status) {
    std::printf("error=%s status=%d\n", step, status);
    return 1;
}

int16_t mapFile(const EngineApi& api, FaeInstance& inst, FileSpec& fileSpec, const char* lpszFile,
                ReceiveFieldInfoProc lpfnInfo, MapInfo& map, const char*& step) {
    // The three structures are reset here, so callers may pass them uninitialized; step is written
    // only on failure.
    inst = FaeInstance{};
    inst.lFaeId = 1;
    fileSpec = FileSpec{};
    fileSpec.lFormat = FAE_FORMAT_CSVD;
    fileSpec.lpszFileName = lpszFile;
    map = MapInfo{};
    int16_t st;
    if ((st = api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_READ)) != FAE_OK) {
        step = "initializeFAE";
        return st;
    }
    if ((st = api.openFileForMap(&inst, &fileSpec)) != FAE_OK) {
        step = "openFileForMapFAE";
        return st;
    }
    if ((st = api.getMapInfo(&inst, lpfnInfo, &map)) != FAE_OK) {
        step = "getMapInfoFAE";
        return st;
    }
    if ((st = api.closeFile(&inst, 0, 0)) != FAE_OK) {
        step = "closeFileFAE";
        return st;
    }
    // Only the file is closed: inst stays initialized for the caller's openFile, and terminate is
    // left to the caller.
    return FAE_OK;
}
