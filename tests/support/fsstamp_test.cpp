// The file layer's move to any 32-bit offset, and the stamp that tells an
// open file from others and from itself before a change.
#include "fs_helpers.h"
#include "support_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint64_t THREE_GIB = uint64_t{3} << 30;

FsStamp stampOf(const std::string& name) {
    FsRecord rec(name);
    EXPECT_EQ(fsopen(rec, FS_MODE_SHARED_READ), 0);
    FsStamp stamp{};
    EXPECT_EQ(fsgetstamp(rec, &stamp), 0);
    EXPECT_EQ(rec.stored(), 0);
    return stamp;
}

} // namespace

// Offsets from 2 GiB on, which fsseek's signed distance cannot name, are
// reached: the bytes there are read.
TEST_F(SupportTest, SeekToOffsetsPastTwoGigabytes) {
    const std::string name = path("sparse.csv");
    writeFile(name, "start\r\n");
    std::error_code ec;
    std::filesystem::resize_file(name, THREE_GIB, ec);
    if (ec)
        GTEST_SKIP() << "the file system holds no sparse file of 3 GiB";
    const uint32_t lMark = 0xA0000000u;
    {
        std::fstream out(name, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(lMark));
        out << "mark";
    }
    FsRecord rec(name);
    ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
    for (const uint32_t lOffset : {lMark, 5u, lMark + 2, 0u}) {
        SCOPED_TRACE(lOffset);
        setStoredStatus(rec, ioErr);
        ASSERT_EQ(fsseekto(rec, lOffset), 0);
        EXPECT_EQ(rec.stored(), 0);
        EXPECT_EQ(static_cast<uint32_t>(fstell(rec)), lOffset);
        char got[3] = {};
        ASSERT_EQ(fsread(rec, got, 2), 2);
        const char* want = lOffset == lMark ? "ma"
                           : lOffset == 5   ? "\r\n"
                           : lOffset == 0   ? "st"
                                            : "rk";
        EXPECT_EQ(std::string(got, 2), want);
    }
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(SupportTest, StampTellsFilesAndTheirChanges) {
    const std::string a = path("a.csv");
    const std::string b = path("b.csv");
    writeFile(a, "one,two\r\n");
    writeFile(b, "one,two\r\n");
    const FsStamp first = stampOf(a);
    EXPECT_EQ(first.lSizeLow, 9u);
    EXPECT_EQ(first.lSizeHigh, 0u);
    EXPECT_EQ(stampOf(a), first) << "the same file, unchanged";
    EXPECT_NE(stampOf(b), first) << "another file of the same bytes";
    // The same size, written later.
    const auto written = std::filesystem::last_write_time(a);
    writeFile(a, "uno,due\r\n");
    std::filesystem::last_write_time(a, written + std::chrono::seconds(3));
    const FsStamp later = stampOf(a);
    EXPECT_NE(later, first);
    EXPECT_EQ(later.lSizeLow, 9u);
    EXPECT_EQ(later.lVolume, first.lVolume);
    EXPECT_EQ(later.lIndexLow, first.lIndexLow);
    // Grown, with the write time put back.
    writeFile(a, "uno,due,tre\r\n");
    std::filesystem::last_write_time(a, written + std::chrono::seconds(3));
    EXPECT_NE(stampOf(a), later);
    EXPECT_TRUE(dialogs.boxes().empty());
}
