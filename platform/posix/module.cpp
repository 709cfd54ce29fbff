// module.cpp - module identity: load bases and the objects behind them.
#include "platform/posix/module_entry.h"
#include "platform/posix/modules.h"

#include <dlfcn.h>
#include <link.h>

namespace {

const void* mainProgramBase() {
    static const void* base = [] {
        void* self = dlopen(nullptr, RTLD_NOW);
        const void* b = platformBaseOfDlHandle(self);
        if (self)
            dlclose(self);
        return b;
    }();
    return base;
}

} // namespace

const void* platformBaseOfDlHandle(void* dl) {
    struct link_map* lm = nullptr;
    if (!dl || dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm)
        return nullptr;
    Dl_info info;
    if (!dladdr(lm->l_ld, &info))
        return nullptr;
    return info.dli_fbase;
}

const void* platformModuleBase(HMODULE hModule) {
    if (!hModule)
        return mainProgramBase();
    // A load base names its module; any other address names none.
    Dl_info info;
    if (dladdr(hModule, &info) && info.dli_fbase == hModule)
        return hModule;
    return nullptr;
}

void* platformDlHandleOf(const void* base) {
    if (!base)
        return nullptr;
    if (base == mainProgramBase())
        return dlopen(nullptr, RTLD_NOW);
    Dl_info info;
    if (!dladdr(base, &info) || info.dli_fbase != base || !info.dli_fname)
        return nullptr;
    void* dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    // The name must lead back to this very object.
    if (dl && platformBaseOfDlHandle(dl) != base) {
        dlclose(dl);
        dl = nullptr;
    }
    return dl;
}

extern "C" HINSTANCE platformModuleOf(const void* lpAddressInModule) {
    Dl_info info;
    if (!lpAddressInModule || !dladdr(lpAddressInModule, &info))
        return nullptr;
    return info.dli_fbase;
}
