// Module identity on POSIX: load bases, library handles and their strings.
#include "../platform_test_support.h"
#include "platform/posix/module_entry.h"
#include "platform/strings.h"

#include <dlfcn.h>

namespace {
const PlatformString kHostStrings[] = {{7, "Sieben"}};
} // namespace

TEST(Modules, ModuleOfAnAddressIsItsLoadBase) {
    HMODULE h = LoadLibraryA("CONVHOST.DLL");
    ASSERT_NE(h, nullptr);
    FARPROC fn = GetProcAddress(h, "ERRORHANDLERCH");
    ASSERT_NE(fn, nullptr);
    HINSTANCE base = platformModuleOf(reinterpret_cast<const void*>(fn));
    ASSERT_NE(base, nullptr);
    Dl_info info;
    ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(fn), &info));
    EXPECT_EQ(base, info.dli_fbase);
    EXPECT_NE(base, platformModuleOf(reinterpret_cast<const void*>(&platformModuleOf)))
        << "the test program is a module of its own";
    // The base names the module as well as the library handle does.
    EXPECT_EQ(GetProcAddress(base, "ERRORHANDLERCH"), fn);
    FreeLibrary(h);
}

TEST(Modules, StringsOfALoadedLibrary) {
    HMODULE h = LoadLibraryA("CONVHOST.DLL");
    ASSERT_NE(h, nullptr);
    HINSTANCE base =
        platformModuleOf(reinterpret_cast<const void*>(GetProcAddress(h, "ERRORHANDLERCH")));
    platformRegisterStringTable(base, kHostStrings, 1);
    char buf[16];
    EXPECT_EQ(LoadStringA(base, 7, buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "Sieben");
    buf[0] = 0;
    EXPECT_EQ(LoadStringA(h, 7, buf, sizeof buf), 6) << "the library handle names it too";
    EXPECT_STREQ(buf, "Sieben");
    EXPECT_EQ(LoadStringA(h, 7, buf, 0), 0);
    FreeLibrary(h);

    int notAModule = 0;
    SetLastError(0);
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(&notAModule), 7, buf, sizeof buf), 0);
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
