// An open while the instance's file is still open: the file is closed
// first, its pending output written, so that nothing is lost and no file
// stays held; a failure of that close is reported and returned.
#include "engine_host.h"
#include "tests/engine/writer_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int16_t putLine(EngineHost& host, const std::string& a, const std::string& b) {
    HostRecord rec({{1, a}, {2, b}});
    rec.script();
    return host.api().putRecord(&host.inst, scriptedSupplyField);
}

} // namespace

TEST(SecondOpen, ReadingClosesTheFileFirst) {
    const struct {
        const char* name;
        bool bFirstForMap;
        bool bSecondForMap;
    } cases[] = {
        {"open, then open", false, false},
        {"open for the map, then open", true, false},
        {"open, then open for the map", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f("a,b\r\nc,d\r\n");
        {
            EngineHost host(f.path());
            ASSERT_EQ(host.initialize(), 0);
            ASSERT_EQ(c.bFirstForMap ? host.openForMap() : host.open(), 0);
            EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=a|2=b");
            ASSERT_EQ(c.bSecondForMap ? host.openForMap() : host.open(), 0);
            // The second open starts over at the file's first record.
            EXPECT_EQ(host.readRest(), (Rows{"1=a|2=b", "1=c|2=d"}));
            EXPECT_EQ(host.close(), 0);
            EXPECT_TRUE(notHeld(f.path()));
            EXPECT_EQ(host.terminate(), 0);
        }
        // No handle was left behind: the file is opened again and again.
        for (int i = 0; i < 3; ++i) {
            EngineHost again(f.path());
            EXPECT_EQ(again.initialize(), 0);
            EXPECT_EQ(again.terminate(), 0);
        }
        EXPECT_TRUE(notHeld(f.path()));
    }
}

TEST(SecondOpen, WritingWritesTheFirstFileOut) {
    for (const int32_t lOption : {0, FAE_OPTION_WRAP}) {
        SCOPED_TRACE(lOption);
        TempFile first("old");
        TempFile second("old");
        EngineHost host(first.path(), FAE_FORMAT_CSVD);
        ASSERT_EQ(host.initialize(FAE_DIRECTION_WRITE, lOption), 0);
        ASSERT_EQ(host.open(), 0);
        ASSERT_EQ(putLine(host, "x", "y"), 0);
        host.fileSpec.lpszFileName = second.path().c_str();
        ASSERT_EQ(host.open(), 0);
        EXPECT_EQ(first.contents(), "\"x\",\"y\"\r\n");
        EXPECT_TRUE(notHeld(first.path()));
        ASSERT_EQ(putLine(host, "z", "w"), 0);
        EXPECT_EQ(host.abort(), 0);
        EXPECT_EQ(second.contents(), "\"z\",\"w\"\r\n");
        EXPECT_EQ(first.contents(), "\"x\",\"y\"\r\n");
    }
}

TEST(SecondOpen, AFailedCloseOfTheFirstFileIsReported) {
    if (!InjectedFault::supported())
        GTEST_SKIP() << "this platform cannot be made to fail";
    TempFile first("old");
    TempFile second("old");
    EngineHost host(first.path(), FAE_FORMAT_CSVD);
    ASSERT_EQ(host.initialize(FAE_DIRECTION_WRITE), 0);
    ASSERT_EQ(host.open(), 0);
    ASSERT_EQ(putLine(host, "x", "y"), 0);
    host.fileSpec.lpszFileName = second.path().c_str();
    clearReports();
    {
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_WRITE, 1, ERROR_DISK_FULL);
        EXPECT_EQ(host.open(), dskFulErr);
    }
    expectOneFileReport(dskFulErr, 1962, first.path());
    // The second file is untouched; the first is still open, its output
    // pending, and the close writes it.
    EXPECT_EQ(second.contents(), "old");
    EXPECT_EQ(host.close(), 0);
    EXPECT_EQ(first.contents(), "\"x\",\"y\"\r\n");
    EXPECT_EQ(host.terminate(), 0);
}
