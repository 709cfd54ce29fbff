// loader.cpp - loading modules and finding their exports.
//
// "CONVHOST.DLL", in any case, is the host library libconvhost.so, found
// by the dynamic linker's ordinary search (a test may name another file);
// any other name goes to the dynamic linker as it stands.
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

std::mutex g_mutex;
std::string g_hostFile = kHostFile;
std::map<const void*, unsigned> g_loaded; // handle -> loads not yet freed

} // namespace

bool platformIsLoadedHandle(HMODULE hModule) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_loaded.count(hModule) != 0;
}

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
    void* h = nullptr;
    try {
        std::string file;
        if (strcasecmp(lpLibFileName, kHostName) == 0) {
            std::lock_guard<std::mutex> lock(g_mutex);
            file = g_hostFile;
        } else {
            file = lpLibFileName;
        }
        h = dlopen(file.c_str(), RTLD_NOW);
        if (!h) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(g_mutex);
        ++g_loaded[h];
        return h;
    } catch (...) {
        if (h)
            dlclose(h);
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
    Dl_info info;
    if (!dladdr(base, &info) || !info.dli_fname) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The module is loaded already; this only takes a handle to search it.
    void* dl = hModule && platformIsLoadedHandle(hModule)
                   ? hModule
                   : dlopen(base == platformModuleBase(nullptr) ? nullptr : info.dli_fname,
                            RTLD_NOW | RTLD_NOLOAD);
    void* p = dl ? dlsym(dl, lpProcName) : nullptr;
    if (dl && dl != hModule)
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
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_loaded.find(hLibModule);
        if (it == g_loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--it->second == 0)
            g_loaded.erase(it);
    }
    dlclose(hLibModule);
    return TRUE;
}
}
