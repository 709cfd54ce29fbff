// engine_api.cpp - loading the engine module with the dynamic linker.
#include "bench/engine_api.h"

#include <dlfcn.h>

namespace {

template <class F> bool resolve(void* module, const char* name, F& slot, std::string& error) {
    void* p = dlsym(module, name);
    if (!p) {
        error = std::string("export missing: ") + name;
        return false;
    }
    slot = reinterpret_cast<F>(p);
    return true;
}

} // namespace

bool loadEngine(const char* path, EngineApi& api, std::string& error) {
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        error = why ? why : "dlopen failed";
        return false;
    }
    return resolve(module, "INITIALIZEFAE", api.initialize, error) &&
           resolve(module, "OPENFILEFAE", api.openFile, error) &&
           resolve(module, "OPENFILEMAPFAE", api.openFileForMap, error) &&
           resolve(module, "GETMAPINFOFAE", api.getMapInfo, error) &&
           resolve(module, "PUTMAPINFOFAE", api.putMapInfo, error) &&
           resolve(module, "GETRECORDFAE", api.getRecord, error) &&
           resolve(module, "PUTRECORDFAE", api.putRecord, error) &&
           resolve(module, "CLOSEFILEFAE", api.closeFile, error) &&
           resolve(module, "TERMINATEFAE", api.terminate, error) &&
           resolve(module, "ABORTFAE", api.abort, error);
}
