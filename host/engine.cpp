// engine.cpp - loading the engine module and resolving its exports.
#include "host/engine.h"

#include "host/failure.h"
#include "host/sys.h"

#include <filesystem>

#ifndef SEPATEXT_MODULE_FILE
#error "SEPATEXT_MODULE_FILE must name the engine module's file"
#endif

namespace {

template <class F> F lookup(HMODULE h, const char* lpszName) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, lpszName)));
}

template <class F> void require(HMODULE h, const std::string& path, const char* lpszName, F& slot) {
    slot = lookup<F>(h, lpszName);
    if (!slot)
        throw CommandError("the engine module " + path + " has no export " + lpszName);
}

// The module's own entry when it has one, else the platform's.
template <class F> F moduleOr(HMODULE h, const char* lpszName, F fallback) {
    F f = lookup<F>(h, lpszName);
    return f ? f : fallback;
}

} // namespace

Engine::Engine(const std::string& path) {
    // A path to an existing file is made absolute so that the loader takes
    // exactly that file rather than searching for its name.
    std::error_code ec;
    std::filesystem::path p(path);
    if (std::filesystem::is_regular_file(p, ec))
        p = std::filesystem::absolute(p, ec);
    path_ = p.string();

    hModule_ = LoadLibraryA(path_.c_str());
    if (!hModule_) {
        const DWORD dwErr = GetLastError();
        throw CommandError("cannot load the engine module " + path_ + " (error " +
                           std::to_string(dwErr) + ")");
    }
    require(hModule_, path_, "GETFORMATSFAE", getFormatList);
    require(hModule_, path_, "RECOGNIZEFAE", recognizeFile);
    require(hModule_, path_, "INITIALIZEFAE", initialize);
    require(hModule_, path_, "OPENFILEFAE", openFile);
    require(hModule_, path_, "OPENFILEMAPFAE", openFileForMap);
    require(hModule_, path_, "GETMAPINFOFAE", getMapInfo);
    require(hModule_, path_, "PUTMAPINFOFAE", putMapInfo);
    require(hModule_, path_, "GETRECORDFAE", getRecord);
    require(hModule_, path_, "PUTRECORDFAE", putRecord);
    require(hModule_, path_, "CLOSEFILEFAE", closeFile);
    require(hModule_, path_, "TERMINATEFAE", terminate);
    require(hModule_, path_, "ABORTFAE", abort);
    require(hModule_, path_, "GETFORMATDESCFAE", getFormatDesc);

    heap_.alloc = moduleOr(hModule_, "GlobalAlloc", &GlobalAlloc);
    heap_.lock = moduleOr(hModule_, "GlobalLock", &GlobalLock);
    heap_.unlock = moduleOr(hModule_, "GlobalUnlock", &GlobalUnlock);
    heap_.free = moduleOr(hModule_, "GlobalFree", &GlobalFree);
    // The module's string table is known to its own LoadStringA where the
    // module carries one.
    loadStringA_ = moduleOr(hModule_, "LoadStringA", &LoadStringA);
}

Engine::~Engine() {
    if (hModule_)
        FreeLibrary(hModule_);
}

std::string Engine::loadString(UINT uId) const {
    char szText[256];
    const int n = loadStringA_(hModule_, uId, szText, sizeof szText);
    return n > 0 ? std::string(szText, static_cast<size_t>(n)) : std::string();
}

std::string defaultModulePath() {
    const std::filesystem::path self(programPath());
    if (self.empty())
        return SEPATEXT_MODULE_FILE;
    return (self.parent_path() / SEPATEXT_MODULE_FILE).string();
}

void checkEnginePath(const char* lpszWhat, const std::string& path, const std::string& shown) {
    if (path.size() > kMaxEnginePath)
        throw CommandError(std::string(lpszWhat) + " " + shown + ": its path is longer than " +
                           std::to_string(kMaxEnginePath) + " bytes");
}

FaeInstance makeInstance(const Engine& engine) {
    FaeInstance inst{};
    inst.lFaeId = 1;
    inst.hResModule = engine.module();
    return inst;
}
