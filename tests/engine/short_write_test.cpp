// Writes that fail part way, as on a disk that fills up while the stream's
// buffer goes out: the bytes written stay written, exactly the rest stays
// pending, and a close tried again once there is room writes each byte
// once. Only the POSIX platform can be made to fail part way.
#include "tests/engine/writer_host.h"

#include <string>

namespace {

class ShortWrite : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        if (!platformTestFaultsSupported())
            GTEST_SKIP() << "this platform cannot be made to fail";
    }

    // The next write puts out uBytes bytes, then finds the disk full.
    void fillTheDiskAfter(uint32_t uBytes) {
        ASSERT_TRUE(
            platformTestInjectPartialFault(PLATFORM_FAULT_WRITE, 1, uBytes, ERROR_DISK_FULL));
    }

    void expectDiskFull(int32_t lLine) {
        const auto reports = takeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].report.lKind, 1);
        EXPECT_EQ(reports[0].report.lStatus, dskFulErr);
        EXPECT_EQ(reports[0].report.lSourceLine, lLine);
        EXPECT_EQ(reports[0].szFileName, path);
    }

    // Records "n,<text of n>" until about uSize bytes are put; the lines.
    std::string putRecords(size_t uSize) {
        std::string lines;
        for (int i = 0; lines.size() < uSize; ++i) {
            const std::string text(40 + i % 50, static_cast<char>('a' + i % 26));
            record({{1, std::to_string(i)}, {2, text}});
            lines += "\"" + std::to_string(i) + "\",\"" + text + "\"\r\n";
        }
        return lines;
    }
};

// 4,970 bytes pending when the close writes them; the disk takes 3,000.
TEST_F(ShortWrite, ACloseTriedAgainWritesWhatWasLeftOnce) {
    for (const bool bTerminate : {false, true}) {
        SCOPED_TRACE(bTerminate ? "terminateFAE" : "closeFileFAE");
        std::remove(path.c_str());
        begin(FAE_FORMAT_CSVD);
        const std::string lines = putRecords(4970);
        fillTheDiskAfter(3000);
        EXPECT_EQ(api.closeFile(&inst, 0, 0), dskFulErr);
        expectDiskFull(1962);
        EXPECT_EQ(contents(), lines.substr(0, 3000));
        // terminateFAE closes the file as a close does.
        EXPECT_EQ(bTerminate ? api.terminate(&inst) : api.closeFile(&inst, 0, 0), 0);
        EXPECT_TRUE(takeReports().empty());
        EXPECT_EQ(escaped(contents()), escaped(lines));
        EXPECT_EQ(api.terminate(&inst), 0);
    }
}

// The full buffer goes out part way while a record is put: the record
// fails; what was put before it is in the file, once, after the close.
TEST_F(ShortWrite, AFullBufferWrittenPartWay) {
    begin(FAE_FORMAT_CSVD);
    const std::string lines = putRecords(31000);
    fillTheDiskAfter(20000);
    std::string more;
    int16_t status = 0;
    for (int i = 0; status == 0 && i < 1000; ++i) {
        HostRecord rec({{1, "more"}, {2, std::to_string(i)}});
        status = putRecord(rec);
        more += "\"more\",\"" + std::to_string(i) + "\"\r\n";
    }
    EXPECT_EQ(status, dskFulErr);
    expectDiskFull(1950);
    EXPECT_EQ(contents(), lines.substr(0, 20000));
    EXPECT_EQ(api.closeFile(&inst, 0, 0), 0);
    // The buffer was full: its 32,000 bytes are written, each once; the
    // record whose byte did not fit is cut there.
    const std::string all = lines + more;
    EXPECT_EQ(escaped(contents()), escaped(all.substr(0, 32000)));
    EXPECT_EQ(api.terminate(&inst), 0);
}

} // namespace
