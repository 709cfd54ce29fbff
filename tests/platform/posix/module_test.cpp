// Module identity on POSIX: load bases, library handles and their strings.
#include "../platform_test_support.h"
#include "platform/posix/module_entry.h"
#include "platform/strings.h"

#include <dlfcn.h>

namespace {
// Checks that a module handle is the address the library is loaded at, and that symbols and
// strings are looked up through that handle. The tests share one process and one library, so each
// gives back the loads it took. The last test attaches this one-entry table to the loaded library
// before reading from it.
const PlatformString kHostStrings[] = {{7, "Sieben"}};
} // namespace

TEST(Modules, ModuleHandleIsItsLoadBase) {
    HMODULE h = LoadLibraryA("CONVHOST.DLL");
    ASSERT_NE(h, nullptr);
    FARPROC fn = GetProcAddress(h, "ERRORHANDLERCH");
    ASSERT_NE(fn, nullptr);
    Dl_info info;
    ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(fn), &info));
    EXPECT_EQ(h, info.dli_fbase) << "as on Windows, a module's handle is its load base";
    EXPECT_EQ(platformModuleOf(reinterpret_cast<const void*>(fn)), h);
    EXPECT_NE(platformModuleOf(reinterpret_cast<const void*>(&platformModuleOf)), h)
        << "the test program is a module of its own";
    // Loading again gives the same handle; each load is freed once.
    EXPECT_EQ(LoadLibraryA("libconvhost.so"), h);
    // Two loads are outstanding here, so two frees succeed and the third fails. A load left over
    // from another test in this process would let the third succeed.
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(h)) << "more frees than loads";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Modules, ModulesNotLoadedHereAreFoundByTheirBase) {
    // A library the dynamic linker loaded for someone else (as a host's
    // own copy of this layer loads the engine).
    void* dl = dlopen("libconvhost.so", RTLD_NOW);
    ASSERT_NE(dl, nullptr);
    void* sym = dlsym(dl, "ERRORHANDLERCH");
    const HINSTANCE base = platformModuleOf(sym);
    // This test never calls LoadLibraryA, so the base address alone has to be enough for the
    // lookup.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(base, "ERRORHANDLERCH")), sym);
    dlclose(dl);
}

TEST(Modules, StringsOfALoadedLibrary) {
    HMODULE h = LoadLibraryA("CONVHOST.DLL");
    ASSERT_NE(h, nullptr);
    platformRegisterStringTable(h, kHostStrings, 1);
    char buf[16];
    EXPECT_EQ(LoadStringA(h, 7, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "Sieben");
    // A size of 0 has no room even for the zero, so the answer is 0 although string 7 exists.
    EXPECT_EQ(LoadStringA(h, 7, buf, 0), 0);
    SetLastError(0);
    EXPECT_EQ(LoadStringA(h, 8, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    FreeLibrary(h);

    // The address of a local variable is not null, yet no module is loaded there.
    int notAModule = 0;
    SetLastError(0);
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(&notAModule), 7, buf, sizeof buf), 0);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "ERRORHANDLERCH"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}
