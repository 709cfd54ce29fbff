// module.cpp - module identity: load bases and the handles naming them.
#include "platform/posix/module_entry.h"
#include "platform/posix/modules.h"

#include <dlfcn.h>
#include <link.h>

namespace {

// The base of the object a dynamic-linker handle stands for.
const void* baseOfDlHandle(void* dl) {
    struct link_map* lm = nullptr;
    if (!dl || dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm)
        return nullptr;
    Dl_info info;
    if (!dladdr(lm->l_ld, &info))
        return nullptr;
    return info.dli_fbase;
}

const void* mainProgramBase() {
    static const void* base = [] {
        void* self = dlopen(nullptr, RTLD_NOW);
        const void* b = baseOfDlHandle(self);
        if (self)
            dlclose(self);
        return b;
    }();
    return base;
}

} // namespace

const void* platformModuleBase(HMODULE hModule) {
    if (!hModule)
        return mainProgramBase();
    if (platformIsLoadedHandle(hModule))
        return baseOfDlHandle(hModule);
    // A load base names its module; any other address names none.
    Dl_info info;
    if (dladdr(hModule, &info) && info.dli_fbase == hModule)
        return hModule;
    return nullptr;
}

extern "C" HINSTANCE platformModuleOf(const void* lpAddressInModule) {
    Dl_info info;
    if (!lpAddressInModule || !dladdr(lpAddressInModule, &info))
        return nullptr;
    return info.dli_fbase;
}
