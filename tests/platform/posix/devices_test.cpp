// Errors that only real devices produce.
#include "../platform_test_support.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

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

// DeleteFileA deletes files, as on Windows: a FIFO or a device node named
// as a file to replace is refused and left in place (an export given
// /dev/null as its output must not remove the device).
class DeleteSpecialFiles : public TempDirTest {};

TEST_F(DeleteSpecialFiles, FifosAndDevicesAreNotDeleted) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    std::vector<std::string> names = {"pipe"};
    // A character device node like /dev/null; only root may make one.
    if (mknod(path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        names.push_back("null");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_FALSE(DeleteFileA(path(name).c_str()));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(exists(name));
    }
}
