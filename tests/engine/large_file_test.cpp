// Files at the edge of the 32-bit offsets: a file of 4 GiB - 1 bytes is
// read (its size is no failure of the size query), and a file of 4 GiB or
// more is refused at the open, on both builds, with FILE_TOO_LARGE and a
// report naming it, rather than read with its size cut to 32 bits.
//
// The files are sparse: a few lines of text, then a hole up to the size.
// Where the file system cannot hold them the tests skip.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr uint64_t FOUR_GIB = uint64_t{1} << 32;
constexpr int32_t LINE_OPEN_READ = 817;

// Lines "r00000,abc" filling the first 32100 bytes, so that recognition's
// sample holds text only.
std::string textStart() {
    std::string s;
    for (int i = 0; s.size() < 32100; ++i) {
        char line[24];
        std::snprintf(line, sizeof line, "r%05d,abc\r\n", i);
        s += line;
    }
    return s;
}

// Extends the file to size bytes without writing them; false where the
// file system cannot.
bool extendTo(const std::string& path, uint64_t size) {
    std::error_code ec;
    std::filesystem::resize_file(path, size, ec);
    return !ec && std::filesystem::file_size(path, ec) == size;
}

void expectTooLargeReport(const std::string& path) {
    expectOneFileReport(FILE_TOO_LARGE, LINE_OPEN_READ, path);
}

} // namespace

TEST(LargeFiles, AFileOfFourGigabytesLessOneIsRead) {
    TempFile f(textStart());
    if (!extendTo(f.path(), FOUR_GIB - 1))
        GTEST_SKIP() << "the file system holds no sparse file of 4 GiB";
    clearReports();
    uint32_t lFormat = 0;
    EXPECT_EQ(recognize(f.path(), &lFormat), 0);
    EXPECT_EQ(lFormat, FAE_FORMAT_CSV);
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    for (const char* lpszRow : {"1=r00000|2=abc", "1=r00001|2=abc", "1=r00002|2=abc"}) {
        const RecordResult r = host.record(FAE_MODE_NEXT);
        EXPECT_EQ(r.str(), lpszRow);
        EXPECT_EQ(r.wPercent, 0);
    }
    EXPECT_TRUE(takeReports().empty());
    EXPECT_EQ(host.close(), 0);
    EXPECT_EQ(host.terminate(), 0);
}

TEST(LargeFiles, FilesOfFourGigabytesOrMoreAreRefusedAtTheOpen) {
    for (const uint64_t size : {FOUR_GIB, FOUR_GIB + 3, FOUR_GIB + FOUR_GIB / 8}) {
        SCOPED_TRACE(size);
        TempFile f(textStart());
        if (!extendTo(f.path(), size))
            GTEST_SKIP() << "the file system holds no sparse file of " << size << " bytes";
        clearReports();
        EXPECT_EQ(recognize(f.path()), FILE_TOO_LARGE);
        expectTooLargeReport(f.path());

        EngineHost host(f.path());
        EXPECT_EQ(host.initialize(), FILE_TOO_LARGE);
        expectTooLargeReport(f.path());
        EXPECT_NE(host.inst.lpContext, nullptr);
        EXPECT_EQ(host.terminate(), 0);

        // Grown past 4 GiB after the instance began: the open refuses it.
        f.rewrite(textStart());
        EngineHost later(f.path());
        ASSERT_EQ(later.initialize(), 0);
        ASSERT_TRUE(extendTo(f.path(), size));
        clearReports();
        EXPECT_EQ(later.openForMap(), FILE_TOO_LARGE);
        expectTooLargeReport(f.path());
        EXPECT_EQ(later.open(), FILE_TOO_LARGE);
        expectTooLargeReport(f.path());
        EXPECT_EQ(later.record(FAE_MODE_NEXT).status, END_OF_FILE);
        EXPECT_EQ(later.close(), 0);
        EXPECT_EQ(later.terminate(), 0);
    }
}
