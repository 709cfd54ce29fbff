// Errors that only real devices produce.
#include "../platform_test_support.h"

TEST(Devices, FullDiskIsDiskFull) {
    ScopedHandle h(
        openFile("/dev/full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    if (!h.valid())
        GTEST_SKIP() << "no /dev/full here";
    DWORD n = 9;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h.get(), "abc", 3, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(n, 0u);
}

TEST(Devices, DeviceReadsAnswerWithWhatTheyHave) {
    ScopedHandle h(
        openFile("/dev/null", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    ASSERT_TRUE(h.valid());
    char buf[16];
    DWORD n = 9;
    EXPECT_TRUE(ReadFile(h.get(), buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
}
