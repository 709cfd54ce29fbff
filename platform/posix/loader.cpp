// loader.cpp - loading modules and finding their exports.
//
// "CONVHOST.DLL", in any case, is the host library libconvhost.so, found
// by the dynamic linker's ordinary search (a test may name another file);
// any other name goes to the dynamic linker as it stands. The handle of a
// loaded module is its load base (see modules.h).
#include "platform/posix/modules.h"
#include "platform/testhooks.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

constexpr const char* kHostName = "CONVHOST.DLL";
constexpr const char* kHostFile = "libconvhost.so";

struct Loaded {
    void* dl;        // the dynamic linker's handle
    unsigned uLoads; // LoadLibraryA calls not yet matched by FreeLibrary
};

std::mutex g_mutex;
std::string g_hostFile = kHostFile;
std::map<const void*, Loaded> g_loaded; // by load base

} // namespace

extern "C" {

bool platformTestSetHostLibrary(const char* lpszPath) {
    std::lock_guard<std::mutex> lock(g_mutex);
    try {
        g_hostFile = lpszPath ? lpszPath : kHostFile;
    } catch (...) {
        return false;
    }
    return true;
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The dynamic linker runs the module's constructors, which may call
    // back into this layer: no lock is held while it works.
    void* dl = nullptr;
    try {
        std::string file;
        if (strcasecmp(lpLibFileName, kHostName) == 0) {
            std::lock_guard<std::mutex> lock(g_mutex);
            file = g_hostFile;
        } else {
            file = lpLibFileName;
        }
        dl = dlopen(file.c_str(), RTLD_NOW);
        const void* base = platformBaseOfDlHandle(dl);
        if (!base) {
            if (dl)
                dlclose(dl);
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        Loaded& l = g_loaded.try_emplace(base, Loaded{dl, 0}).first->second;
        ++l.uLoads;
        return const_cast<void*>(base);
    } catch (...) {
        if (dl)
            dlclose(dl);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    const void* base = platformModuleBase(hModule);
    if (!base) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Exports are looked up by name only: there are no ordinals here.
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* dl = platformDlHandleOf(base);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* p = dlsym(dl, lpProcName);
    dlclose(dl);
    // Only the module's own symbols, not those of the libraries it uses.
    Dl_info found;
    if (!p || !dladdr(p, &found) || found.dli_fbase != base) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    void* dl;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_loaded.find(hLibModule);
        if (it == g_loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        dl = it->second.dl;
        if (--it->second.uLoads == 0)
            g_loaded.erase(it);
    }
    dlclose(dl);
    return TRUE;
}
}
