// Record retrieval: the five modes, the names flag, the FieldValue handed
// over, progress and the wrap option.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// An open file for reading, its map taken with or without names.
struct ReadingFile {
    TempFile file;
    // Declared after file because its constructor takes file.path(); members are built in the
    // order they are declared, and the host goes away before the file.
    EngineHost host;
    // The map needs an open of its own, so the file is opened, mapped, closed and opened again,
    // and the test's first record comes from the second open. The steps use EXPECT because gtest's
    // ASSERT macros cannot return from a constructor; a failed step is reported, but the test runs
    // on.
    explicit ReadingFile(const std::string& bytes, bool bNames = false, int32_t lOption = 0)
        : file(bytes), host(file.path(), FAE_FORMAT_CSVD) {
        EXPECT_EQ(host.initialize(FAE_DIRECTION_READ, lOption), 0);
        EXPECT_EQ(host.openForMap(), 0);
        EXPECT_EQ(host.mapInfo(bNames), 0);
        EXPECT_EQ(host.close(), 0);
        EXPECT_EQ(host.open(), 0);
    }
    // Turns one call into text the tests can compare. The end of the file must come with no fields
    // and gives "EOF"; another status than 0 fails the test, though the text of what was received
    // is still returned.
    std::string get(int16_t wMode, int16_t wRecord = 0) {
        const RecordResult r = host.record(wMode, wRecord);
        if (r.status == END_OF_FILE) {
            EXPECT_TRUE(r.fields.empty());
            return "EOF";
        }
        EXPECT_EQ(r.status, 0);
        return r.str();
    }
};

// Five records of 6 bytes, each with its own number in the first field, so a wrong record shows at
// once in the comparison.
const char* const kFive = "r1,a\r\nr2,b\r\nr3,c\r\nr4,d\r\nr5,e\r\n";

} // namespace

TEST(Records, FieldValueAsHandedOver) {
    // The empty field between the commas is not handed over but still counts: two values arrive,
    // numbered 1 and 3.
    ReadingFile o("red,,blue\r\nx,y\r\n");
    const RecordResult r = o.host.record(FAE_MODE_NEXT);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.fields.size(), 2u);
    const struct {
        int16_t wFieldNum;
        const char* text;
    } want[] = {{1, "red"}, {3, "blue"}};
    for (size_t i = 0; i < 2; ++i) {
        const FieldValue& v = r.fields[i].value;
        EXPECT_EQ(v.wFieldNum, want[i].wFieldNum);
        EXPECT_EQ(r.fields[i].text, want[i].text);
        // The size includes the terminating zero: 4 for "red", 5 for "blue".
        EXPECT_EQ(v.lDataSize, std::strlen(want[i].text) + 1);
        EXPECT_EQ(v.wHostWord2, 0);
        EXPECT_EQ(v.wHostWord4, 1);
        EXPECT_EQ(v.wType, 1);
        EXPECT_EQ(v.wHostWord8, 0);
        EXPECT_EQ(v.wCodePage, CPTOKEN_DOS);
        EXPECT_EQ(v.wHostWord12, 1);
        EXPECT_EQ(v.wHostWord14, 0);
        for (uint8_t b : v.abReserved20)
            EXPECT_EQ(b, 0);
        EXPECT_EQ(v.lHostLong36, 0);
    }
}

// One stream runs through the whole test, so each expectation depends on the position the call
// before it left; a call added or moved changes what the following ones must give.
TEST(Records, ModesWithoutNames) {
    ReadingFile o(kFive);
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r1|2=a");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r2|2=b");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r3|2=c");
    EXPECT_EQ(o.get(FAE_MODE_PREVIOUS), "1=r2|2=b");
    EXPECT_EQ(o.get(FAE_MODE_PREVIOUS), "1=r1|2=a");
    EXPECT_EQ(o.get(FAE_MODE_PREVIOUS), "EOF");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r1|2=a") << "the previous mode left the stream rewound";
    // Reading the last record leaves the stream at the end, so the next mode finds nothing until
    // another mode moves it back.
    EXPECT_EQ(o.get(FAE_MODE_LAST), "1=r5|2=e");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "EOF");
    EXPECT_EQ(o.get(FAE_MODE_FIRST), "1=r1|2=a");
    EXPECT_EQ(o.get(FAE_MODE_AT, 2), "1=r2|2=b") << "reads on";
    EXPECT_EQ(o.get(FAE_MODE_AT, 4), "1=r4|2=d") << "skips forward";
    EXPECT_EQ(o.get(FAE_MODE_AT, 3), "1=r3|2=c") << "from the top";
    EXPECT_EQ(o.get(FAE_MODE_AT, 6), "EOF");
    EXPECT_EQ(o.get(FAE_MODE_AT, 1), "1=r1|2=a");
    EXPECT_EQ(o.get(FAE_MODE_AT, 5), "1=r5|2=e");
    // Numbers start at 1; zero and negative ones answer like a number past the end.
    EXPECT_EQ(o.get(FAE_MODE_AT, 0), "EOF");
    EXPECT_EQ(o.get(FAE_MODE_AT, -3), "EOF");
}

TEST(Records, ModesWithNames) {
    ReadingFile o(std::string("h1,h2\r\n") + kFive, true);
    // openFileFAE passed the names: mode 2 starts with the first data row.
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r1|2=a");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r2|2=b");
    EXPECT_EQ(o.get(FAE_MODE_FIRST), "1=r1|2=a");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r2|2=b");
    EXPECT_EQ(o.get(FAE_MODE_PREVIOUS), "1=r1|2=a");
    EXPECT_EQ(o.get(FAE_MODE_PREVIOUS), "EOF");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r1|2=a") << "rewound past the names";
    EXPECT_EQ(o.get(FAE_MODE_LAST), "1=r5|2=e");
    // Numbers count from the first data row, not from the names: record 3 is r3, although it
    // stands on the fourth line.
    EXPECT_EQ(o.get(FAE_MODE_AT, 3), "1=r3|2=c");
    EXPECT_EQ(o.get(FAE_MODE_AT, 1), "1=r1|2=a");
}

// Straight after the map, without a new open, the stream stands at the top:
// mode 2 passes the names first.
TEST(Records, NextAfterTheMapPassesTheNames) {
    TempFile f(std::string("h1,h2\r\n") + kFive);
    EngineHost host(f.path(), FAE_FORMAT_CSVD);
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.openForMap(), 0);
    ASSERT_EQ(host.mapInfo(true), 0);
    const RecordResult r = host.record(FAE_MODE_NEXT);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.str(), "1=r1|2=a");
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=r2|2=b");
}

TEST(Records, OtherModesDoNothing) {
    ReadingFile o(kFive);
    for (const int16_t wMode : {0, 6, -1, 99}) {
        const RecordResult r = o.host.record(wMode, 1);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.fields.empty());
        EXPECT_EQ(r.wPercent, -1);
    }
    // The ignored calls must not have moved the stream: reading in order still begins with r1.
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r1|2=a");
}

TEST(Records, RowsWithoutDataArePassedOver) {
    // Six lines, three of them with data. After a, mode 2 has to pass an empty line, a row of
    // empty fields and another empty line before it delivers b.
    ReadingFile o("a,1\r\n\r\n,,\r\n\r\nb,2\r\nc,3\r\n");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=a|2=1");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=b|2=2");
    // The counter grew by one only; the other modes count lines, so record
    // 2 is the empty line after the first, and reading from it finds b.
    EXPECT_EQ(o.get(FAE_MODE_PREVIOUS), "1=a|2=1");
    EXPECT_EQ(o.get(FAE_MODE_AT, 2), "1=b|2=2");
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=c|2=3");
}

TEST(Records, WrapOptionStartsOver) {
    ReadingFile plain(kFive);
    ReadingFile wrap(kFive, false, FAE_OPTION_WRAP);
    // Both readers use up their five records, so the sixth call is the one where the option makes
    // the difference.
    for (int i = 0; i < 5; ++i) {
        plain.get(FAE_MODE_NEXT);
        wrap.get(FAE_MODE_NEXT);
    }
    EXPECT_EQ(plain.get(FAE_MODE_NEXT), "EOF");
    EXPECT_EQ(wrap.get(FAE_MODE_NEXT), "1=r1|2=a");
    EXPECT_EQ(wrap.get(FAE_MODE_NEXT), "1=r2|2=b");
    // After the wrap r2 is record 2, so the previous one is record 1. A count that ran on would
    // stand at 7 here and ask for record 6 of a file that has five.
    EXPECT_EQ(wrap.get(FAE_MODE_PREVIOUS), "1=r1|2=a") << "the counter restarted at 1";
}

TEST(Records, OnlyTheNamesRow) {
    TempFile f("h1,h2\r\nx,y\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    // The data row is taken away before the map is read, so the map and the later open see names
    // alone. The modes below must then answer the end of the file and not deliver the names as a
    // record.
    f.rewrite("h1,h2\r\n");
    ASSERT_EQ(host.openForMap(), 0);
    ASSERT_EQ(host.mapInfo(true), 0);
    ASSERT_EQ(host.close(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_FIRST).status, END_OF_FILE);
    EXPECT_EQ(host.record(FAE_MODE_PREVIOUS).status, END_OF_FILE);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).status, END_OF_FILE);
}

// The file has five records, but this host opens it without mapInfo, and without the map's count
// the last mode answers the end of the file.
TEST(Records, LastRecordNeedsTheMap) {
    TempFile f(kFive);
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_LAST).status, END_OF_FILE);
}

TEST(Records, ProgressReachesOneHundred) {
    ReadingFile o("aaaa,b\r\ncccc,d\r\neeee,f\r\ngggg,h\r\n");
    // Starts below zero so that the first percent also counts as a rise. With four records of 8
    // bytes the shares read are 25, 50, 75 and 100.
    int16_t last = -1;
    for (int i = 0; i < 4; ++i) {
        const RecordResult r = o.host.record(FAE_MODE_NEXT);
        ASSERT_EQ(r.status, 0);
        EXPECT_GT(r.wPercent, last);
        last = r.wPercent;
    }
    EXPECT_EQ(last, 100);
    const RecordResult end = o.host.record(FAE_MODE_NEXT);
    EXPECT_EQ(end.status, END_OF_FILE);
    EXPECT_EQ(end.wPercent, 100);
}

// Records of one length: after record r of n the stream stands at r / n of
// the file, whose percent (rounded down) every mode reports, forwards,
// backwards and by number, and again in a second file of the same size.
TEST(Records, ProgressIsTheShareReadInEveryMode) {
    constexpr int n = 137;
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += "k,vvvv\r\n";
    // Integer division rounds down as the engine must: record 1 of 137 gives 0, record 70 gives 51
    // (7000 / 137), record 136 gives 99, and only the last gives 100.
    const auto expected = [](int r) { return static_cast<int16_t>(100 * r / n); };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first file" : "a second file of the same size");
        ReadingFile o(bytes);
        for (int r = 1; r <= n; ++r) {
            const RecordResult rec = o.host.record(FAE_MODE_NEXT);
            ASSERT_EQ(rec.status, 0) << r;
            ASSERT_EQ(rec.wPercent, expected(r)) << "after record " << r;
        }
        // Mixes far jumps with steps to a neighbouring record in both directions. 14 has to stay
        // last, because the previous mode below is expected to deliver record 13.
        for (const int r : {n, 1, 70, 69, 2, 100, 99, 101, 37, 136, 14}) {
            const RecordResult rec = o.host.record(FAE_MODE_AT, static_cast<int16_t>(r));
            ASSERT_EQ(rec.status, 0) << r;
            EXPECT_EQ(rec.wPercent, expected(r)) << "record " << r << " by number";
        }
        EXPECT_EQ(o.host.record(FAE_MODE_PREVIOUS).wPercent, expected(13));
        EXPECT_EQ(o.host.record(FAE_MODE_FIRST).wPercent, expected(1));
        EXPECT_EQ(o.host.record(FAE_MODE_LAST).wPercent, 100);
    }
}

TEST(Records, ProgressNeverExceedsOneHundredWhenTheFileGrows) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    {
        // Appends 39 bytes to a file that had 10 when it was opened. The block's end closes the
        // stream, so the bytes are written out before the first record is read.
        std::ofstream grow(f.path(), std::ios::binary | std::ios::app);
        if (!grow)
            GTEST_SKIP() << "the platform keeps the open file from growing";
        grow << std::string(30, 'x') << ",y\r\nz,w\r\n";
    }
    // Stays at -1 if no record is read, which the check after the loop would catch. Measured
    // against the 10 bytes at the open, the 49 bytes now there would come to 490 percent without a
    // limit.
    int16_t percent = -1;
    for (RecordResult r = host.record(FAE_MODE_NEXT); r.status == 0;
         r = host.record(FAE_MODE_NEXT)) {
        EXPECT_LE(r.wPercent, 100);
        percent = r.wPercent;
    }
    EXPECT_EQ(percent, 100);
}

TEST(Records, ProgressOfAFileBeyondFortyThreeMegabytes) {
    // Its size times 100 does not fit in 32 bits.
    const std::string line = "k," + std::string(998, 'v') + "\r\n";
    std::string bytes;
    bytes.reserve(45 * 1000 * 1000);
    // Stops at the first whole line that reaches 45,000,000 bytes: 44,911 lines of 1002 bytes,
    // 45,000,822 in all.
    while (bytes.size() < 45u * 1000 * 1000)
        bytes += line;
    ReadingFile o(bytes);
    int16_t last = 0;
    size_t count = 0;
    for (RecordResult r = o.host.record(FAE_MODE_NEXT); r.status == 0;
         r = o.host.record(FAE_MODE_NEXT), ++count) {
        // A product cut to 32 bits would start again from zero near 42.9 million bytes, and the
        // percent would fall from 95 to 0; the comparison with the percent before it catches that.
        ASSERT_GE(r.wPercent, last);
        ASSERT_LE(r.wPercent, 100);
        last = r.wPercent;
    }
    EXPECT_EQ(count, bytes.size() / line.size());
    EXPECT_EQ(last, 100);
}

// Without a ReceiveFieldProc there is nowhere to put a record: every mode
// answers paramErr and reads nothing.
TEST(Records, WithoutACallbackNothingIsRead) {
    ReadingFile o(kFive);
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r1|2=a");
    for (const int16_t wMode :
         {FAE_MODE_FIRST, FAE_MODE_NEXT, FAE_MODE_PREVIOUS, FAE_MODE_LAST, FAE_MODE_AT}) {
        // The request is filled in by hand so that its callback can be null. The percent is preset
        // to -1 to show that the refused call leaves it alone, and number 4 would move the stream
        // to r4 if mode 5 were carried out.
        RecordRequest req{};
        req.lpfnReceiveField = nullptr;
        req.wMode = wMode;
        req.wRecord = 4;
        req.wPercent = -1;
        EXPECT_EQ(o.host.api().getRecord(&o.host.inst, &req), paramErr) << wMode;
        EXPECT_EQ(req.wPercent, -1);
    }
    EXPECT_EQ(o.get(FAE_MODE_NEXT), "1=r2|2=b") << "the stream did not move";
    EXPECT_EQ(o.get(FAE_MODE_PREVIOUS), "1=r1|2=a") << "the record count did not change";
}
