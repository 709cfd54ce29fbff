// Loading libraries and finding their exports.
#include "platform_test_support.h"

// Loads libraries by name and looks up exports, checking that each failure gives null and its own
// last error. A library that is not found and an export that is not found are told apart by that
// error alone.
TEST(Loader, MissingLibrary) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("sepatext_no_such_library.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Loader, HostLibraryByItsNameInAnyCase) {
    HMODULE h = LoadLibraryA("convhost.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(h, "ERRORHANDLERCH"), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "NOSUCHEXPORT"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // Only the library's own exports, not those of what it uses.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(h, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(Loader, TestsCanNameAnotherHostLibrary) {
    if (!platformTestSetHostLibrary("/nonexistent/sepatext/libconvhost.so"))
        GTEST_SKIP() << "the platform's own search applies";
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("CONVHOST.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // Null drops the path set above, so the same upper-case name must now load; the failed attempt
    // must not be remembered.
    ASSERT_TRUE(platformTestSetHostLibrary(nullptr));
    HMODULE h = LoadLibraryA("CONVHOST.DLL");
    EXPECT_NE(h, nullptr);
    FreeLibrary(h);
}
