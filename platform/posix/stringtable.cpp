// stringtable.cpp - the modules' string tables behind LoadStringA.
#include "platform/posix/module_entry.h"
#include "platform/posix/modules.h"
#include "platform/strings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct Table {
    const PlatformString* lpEntries;
    unsigned uCount;
};

std::mutex g_mutex;

// By module base. Modules register from load-time constructors that may run
// before this file's globals are initialized, so the map is made on first use.
std::map<const void*, Table>& tables() {
    static std::map<const void*, Table> t;
    return t;
}

} // namespace

extern "C" {

void platformRegisterStringTable(HINSTANCE hModule, const PlatformString* lpEntries,
                                 unsigned uCount) {
    if (!hModule)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    try {
        tables()[hModule] = Table{lpEntries, uCount};
    } catch (...) {
        // Without memory the module stays without strings.
    }
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0)
        return 0;
    const void* base = platformModuleBase(hInstance);
    const char* lpszText = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = base ? tables().find(base) : tables().end();
        if (it == tables().end()) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND); // the module has no strings
            return 0;
        }
        const Table& t = it->second;
        for (unsigned i = 0; i < t.uCount; ++i) {
            if (t.lpEntries[i].uId == uID) {
                lpszText = t.lpEntries[i].lpszText;
                break;
            }
        }
    }
    if (!lpszText) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // As much as fits, always followed by a zero.
    const size_t n = std::min(std::strlen(lpszText), static_cast<size_t>(cchBufferMax) - 1);
    std::memcpy(lpBuffer, lpszText, n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}
}
