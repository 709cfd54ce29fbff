// Files kept in memory instead of on disk, as the fuzz targets run the
// engine: the same answers as files on disk give, no file on disk, and
// bytes a test may change while a file is held open.
#include "../platform_test_support.h"

#include <filesystem>

namespace {

// Files are kept in memory for the duration of a test.
class MemoryFiles : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(platformTestServeFilesFromMemory(true)); }
    void TearDown() override { platformTestServeFilesFromMemory(false); }

    // A name in a folder that does not exist on disk.
    const std::string name = "/nonexistent-folder/data.csv";
};

} // namespace

TEST_F(MemoryFiles, CreateWriteReadAndDelete) {
    SetLastError(0);
    EXPECT_EQ(openFile(name, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    {
        ScopedHandle h(openFile(name, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
        ASSERT_TRUE(h.valid());
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(h.get(), "hello world", 11, &n, nullptr));
        EXPECT_EQ(n, 11u);
        EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_END), 11u);
        EXPECT_EQ(SetFilePointer(h.get(), 20, nullptr, FILE_BEGIN), 20u);
        ASSERT_TRUE(WriteFile(h.get(), "!", 1, &n, nullptr));
        EXPECT_EQ(SetFilePointer(h.get(), 6, nullptr, FILE_BEGIN), 6u);
        EXPECT_EQ(readAll(h.get()), std::string("world") + std::string(9, '\0') + "!");
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    SetLastError(0);
    EXPECT_EQ(openFile(name, GENERIC_READ, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    char copy[64];
    EXPECT_EQ(platformTestGetMemoryFile(name.c_str(), copy, sizeof copy), 21);
    EXPECT_EQ(std::string(copy, 5), "hello");
    EXPECT_TRUE(DeleteFileA(name.c_str()));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(name.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platformTestGetMemoryFile(name.c_str(), copy, sizeof copy), -1);
}

TEST_F(MemoryFiles, ShareModesAndDeletionAsOnDisk) {
    ASSERT_TRUE(platformTestSetMemoryFile(name.c_str(), "abc", 3));
    ScopedHandle reader(openFile(name, GENERIC_READ, 0, OPEN_EXISTING));
    ASSERT_TRUE(reader.valid());
    SetLastError(0);
    EXPECT_EQ(openFile(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // CREATE_ALWAYS may not empty a file another opener holds.
    EXPECT_EQ(openFile(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS),
              INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(name.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    reader.close();
    ScopedHandle writer(openFile(name, GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(writer.valid());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(SetFilePointer(writer.get(), 0, nullptr, FILE_END), 0u);
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(writer.get(), &n, 1, &n, nullptr)) << "a handle for writing only";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A file held open changes as another program might change it: a reader
// sees the new size and bytes.
TEST_F(MemoryFiles, ChangedWhileHeld) {
    ASSERT_TRUE(platformTestSetMemoryFile(name.c_str(), "0123456789", 10));
    ScopedHandle h(openFile(name, GENERIC_READ, 0, OPEN_EXISTING));
    ASSERT_TRUE(h.valid());
    char buf[4];
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h.get(), buf, 4, &n, nullptr));
    ASSERT_TRUE(platformTestSetMemoryFile(name.c_str(), "ab", 2));
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_END), 2u);
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_EQ(readAll(h.get()), "ab");
}

TEST_F(MemoryFiles, BackOnDiskTheyAreGone) {
    ASSERT_TRUE(platformTestSetMemoryFile(name.c_str(), "x", 1));
    ASSERT_TRUE(platformTestServeFilesFromMemory(false));
    EXPECT_FALSE(platformTestSetMemoryFile(name.c_str(), "x", 1));
    SetLastError(0);
    EXPECT_EQ(openFile(name, GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}
