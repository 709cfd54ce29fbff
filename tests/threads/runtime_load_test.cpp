// The engine loaded at run time, as a host loads it, and used from a
// thread of the host's whose allocations fail: the module's per-thread
// state (the last-error value) must need no allocation on its first use
// in a thread, since the C library ends the whole process when such an
// allocation fails. The call then fails as any call without memory does.
//
// This program replaces malloc, calloc and realloc with forms that fail on
// request in the calling thread and otherwise hand over to the C
// library's own.
#include "platform/win32.h"
#include "sepatext/faehost.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <thread>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {

// The program's own thread-local storage is set up with each thread and
// needs no allocation of its own.
thread_local bool t_bNoMemory = false;

void* noMemory() {
    errno = ENOMEM;
    return nullptr;
}

void* findExport(void* lpModule, const char* lpszName) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lpModule), lpszName));
}

// The module's assertion boxes (a failed allocation, no host library in
// reach without memory) are answered Ignore without being shown.
int quietBox(const char*, const char*, UINT) {
    return IDIGNORE;
}

} // namespace

extern "C" void* malloc(size_t n) {
    return t_bNoMemory ? noMemory() : __libc_malloc(n);
}

extern "C" void* calloc(size_t count, size_t size) {
    return t_bNoMemory ? noMemory() : __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t n) {
    return t_bNoMemory ? noMemory() : __libc_realloc(p, n);
}

TEST(RuntimeLoad, AThreadWithoutMemoryGetsAStatus) {
    const HMODULE hModule = LoadLibraryA(SEPATEXT_MODULE_PATH);
    ASSERT_NE(hModule, nullptr) << GetLastError();
    FaeExports api{};
    ASSERT_EQ(faeResolveExports(&api, findExport, hModule), nullptr);
    using SetHook = void (*)(int (*)(const char*, const char*, UINT));
    const auto setHook =
        reinterpret_cast<SetHook>(findExport(hModule, "platformTestSetMessageBoxHook"));
    ASSERT_NE(setHook, nullptr);
    setHook(quietBox);

    // Threads started after the load: the module's storage for them is
    // what the C library would allocate on first use.
    for (int i = 0; i < 3; ++i) {
        int16_t wStatus = 0;
        void* lpContext = nullptr;
        std::thread worker([&] {
            FaeInstance inst{};
            FileSpec fileSpec{};
            fileSpec.lpszFileName = "unused.csv";
            fileSpec.lFormat = FAE_FORMAT_CSVD;
            t_bNoMemory = true;
            wStatus = api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_WRITE);
            t_bNoMemory = false;
            lpContext = inst.lpContext;
        });
        worker.join();
        EXPECT_EQ(wStatus, memFullErr);
        EXPECT_EQ(lpContext, nullptr);
    }

    // With memory the same module serves a thread as ever.
    int16_t wStatus = -1;
    std::thread worker([&] {
        FaeInstance inst{};
        FileSpec fileSpec{};
        fileSpec.lFormat = FAE_FORMAT_CSVD;
        wStatus = api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_WRITE);
        if (wStatus == 0)
            wStatus = api.terminate(&inst);
    });
    worker.join();
    EXPECT_EQ(wStatus, 0);
}
