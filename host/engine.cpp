// engine.cpp - loading the engine module and resolving its exports.
#include "host/engine.h"

#include "host/failure.h"
#include "platform/process.h"

#include <filesystem>

#ifndef SEPATEXT_MODULE_FILE
#error "SEPATEXT_MODULE_FILE must name the engine module's file"
#endif

namespace {

template <class F> F lookup(HMODULE h, const char* lpszName) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, lpszName)));
}

void* findExport(void* lpModule, const char* lpszName) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lpModule), lpszName));
}

// The module's own entry when it has one, else the platform's.
template <class F> F moduleOr(HMODULE h, const char* lpszName, F fallback) {
    F f = lookup<F>(h, lpszName);
    return f ? f : fallback;
}

} // namespace

Engine::Engine(const std::string& path) : FaeExports{} {
    // A path to an existing file is made absolute so that the loader takes
    // exactly that file rather than searching for its name.
    std::error_code ec;
    std::filesystem::path p(path);
    if (std::filesystem::is_regular_file(p, ec))
        p = std::filesystem::absolute(p, ec);
    path_ = p.string();

    library_.h = LoadLibraryA(path_.c_str());
    const HMODULE hModule = library_.h;
    if (!hModule) {
        const DWORD dwErr = GetLastError();
        throw CommandError("cannot load the engine module " + path_ + " (error " +
                           std::to_string(dwErr) + ")");
    }
    if (const char* lpszMissing = faeResolveExports(this, findExport, hModule))
        throw CommandError("the engine module " + path_ + " has no export " + lpszMissing);
    takeEngineAssertions(hModule);

    heap_.alloc = moduleOr(hModule, "GlobalAlloc", &GlobalAlloc);
    heap_.lock = moduleOr(hModule, "GlobalLock", &GlobalLock);
    heap_.unlock = moduleOr(hModule, "GlobalUnlock", &GlobalUnlock);
    heap_.free = moduleOr(hModule, "GlobalFree", &GlobalFree);
    // A module that carries its own platform keeps its string table there.
    loadStringA_ = moduleOr(hModule, "LoadStringA", &LoadStringA);
}

std::string Engine::loadString(UINT uId) const {
    char szText[256];
    const int n = loadStringA_(library_.h, uId, szText, sizeof szText);
    return n > 0 ? std::string(szText, static_cast<size_t>(n)) : std::string();
}

std::string fieldNamePrefix(const Engine& engine) {
    const std::string prefix = engine.loadString(320);
    return prefix.empty() ? "Field" : prefix;
}

std::string defaultModulePath() {
    const std::filesystem::path self(platformProgramPath());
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
