// engine_api.cpp - loading the engine module with the dynamic linker.
#include "bench/engine_api.h"

#include <dlfcn.h>

namespace {

void* findExport(void* module, const char* name) {
    return dlsym(module, name);
}

} // namespace

bool loadEngine(const char* path, EngineApi& api, std::string& error) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
        return false;
    }
    if (const char* missing = faeResolveExports(&api, findExport, module)) {
        error = std::string("export missing: ") + missing;
        return false;
    }
    return true;
}
