// The record index over the life of a context: kept across a close and an
// open of the same unchanged file, made anew for another file or one whose
// size or last write time changed, safe when the file is cut while it is
// read, and a failure of its memory reported like any other.
#include "engine_host.h"

#include "platform/testhooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t ERR_READ_FAULT = 30;
constexpr uint32_t ERR_NOT_ENOUGH_MEMORY = 8;
constexpr int32_t LINE_INDEX_MEMORY = 1312;
constexpr int32_t LINE_REFILL = 1905;

// Records "tag,n,text" filling about size bytes, with an empty line now and
// then; the text's length varies with lengthSeed.
std::string records(const std::string& tag, size_t size, uint32_t lengthSeed = 1) {
    std::string s;
    for (int i = 0; s.size() < size; ++i) {
        s += tag + "," + std::to_string(i) + "," +
             std::string((i * 7 + lengthSeed) % 23, static_cast<char>('a' + i % 26)) + "\r\n";
        if (i % 9 == 4)
            s += "\r\n";
    }
    return s;
}

// The records of the bytes as mode 2 reads them, from a file of their own
// (the engine holds a file it reads for itself).
Rows rowsOf(const std::string& bytes) {
    TempFile f(bytes);
    EngineHost host(f.path(), FAE_FORMAT_CSVD);
    return host.importAll();
}

std::string shown(const RecordResult& r) {
    return r.status == END_OF_FILE ? "EOF" : r.str();
}

// Records by number, backwards from the last and spread over the file, as
// the file holds them now.
void expectRecordsOf(EngineHost& host, const Rows& rows) {
    const auto n = static_cast<int32_t>(rows.size());
    ASSERT_GT(n, 3);
    EXPECT_EQ(shown(host.record(FAE_MODE_LAST)), rows[n - 1]);
    EXPECT_EQ(shown(host.record(FAE_MODE_PREVIOUS)), rows[n - 2]);
    EXPECT_EQ(shown(host.record(FAE_MODE_PREVIOUS)), rows[n - 3]);
    for (int32_t k = 1; k <= n && k <= 0x7FFF; k += 1 + k / 2)
        EXPECT_EQ(shown(host.record(FAE_MODE_AT, static_cast<int16_t>(k))), rows[k - 1]) << k;
    if (n < 0x7FFF) {
        EXPECT_EQ(shown(host.record(FAE_MODE_AT, static_cast<int16_t>(n + 1))), "EOF");
    }
}

// The map, a close and an open: the usual import up to its records.
void mapAndReopen(EngineHost& host) {
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.openForMap(), 0);
    ASSERT_EQ(host.mapInfo(false), 0);
    ASSERT_EQ(host.close(), 0);
    ASSERT_EQ(host.open(), 0);
}

} // namespace

// After the map the records are found without another pass over the file:
// with every read from the third on failing, the last record and records
// by number are still read (a pass would take some twenty reads).
TEST(RecordIndexLife, TheMapsIndexServesTheRecordsAfterTheOpen) {
    NEEDS_FAULTS();
    const std::string bytes = records("a", 600000);
    const Rows rows = rowsOf(bytes);
    TempFile f(bytes);
    EngineHost host(f.path(), FAE_FORMAT_CSVD);
    mapAndReopen(host);
    for (const auto& [wMode, k] : {std::pair<int16_t, int32_t>{FAE_MODE_LAST, 0},
                                   {FAE_MODE_AT, 12345},
                                   {FAE_MODE_AT, 20000},
                                   {FAE_MODE_AT, 77}}) {
        SCOPED_TRACE(testing::Message() << "mode " << wMode << " record " << k);
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_READ, 3, ERR_READ_FAULT);
        const RecordResult r = host.record(wMode, static_cast<int16_t>(k));
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.str(), wMode == FAE_MODE_LAST ? rows.back() : rows[k - 1]);
    }
    // Another open of the unchanged file keeps it too.
    ASSERT_EQ(host.close(), 0);
    ASSERT_EQ(host.open(), 0);
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_READ, 3, ERR_READ_FAULT);
    EXPECT_EQ(host.record(FAE_MODE_LAST).str(), rows.back());
}

// Between a close and an open the file changed, or another one is opened:
// the records by number are those of the file as it is now.
TEST(RecordIndexLife, AnotherOrAChangedFileIsIndexedAnew) {
    const std::string first = records("a", 150000);
    // The same size, the rows cut at other places: an index kept from the
    // first file would find the starts of no rows.
    std::string sameSize = records("b", first.size() + 100, 5);
    sameSize.resize(first.size() - 2);
    sameSize += "\r\n";
    ASSERT_EQ(sameSize.size(), first.size());
    const struct {
        const char* name;
        std::string bytes;
        bool bOtherFile;
    } cases[] = {
        {"grown", first + records("c", 20000), false},
        {"shrunk", first.substr(0, first.size() / 2), false},
        {"the same size, written later", sameSize, false},
        {"another file", records("d", 90000, 3), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(first);
        TempFile other(c.bytes);
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        mapAndReopen(host);
        EXPECT_EQ(host.record(FAE_MODE_LAST).str(), rowsOf(first).back());
        ASSERT_EQ(host.close(), 0);
        if (c.bOtherFile) {
            host.fileSpec.lpszFileName = other.path().c_str();
        } else {
            const auto written = std::filesystem::last_write_time(f.path());
            f.rewrite(c.bytes);
            // A later write time, also where the clock's steps are coarse.
            std::filesystem::last_write_time(f.path(), written + std::chrono::seconds(3));
        }
        ASSERT_EQ(host.open(), 0);
        expectRecordsOf(host, rowsOf(c.bytes));
        EXPECT_EQ(host.close(), 0);
    }
}

// A file cut while the engine reads it: the records the index places past
// the cut answer FILE_CHANGED or END_OF_FILE, never a crash or a record
// made of the wrong bytes; reopened, the cut file is read as it is.
TEST(RecordIndexLife, AFileCutWhileReadAnswersWithoutACrash) {
    const std::string bytes = records("a", 400000);
    const Rows rows = rowsOf(bytes);
    const Rows cut = rowsOf(bytes.substr(0, bytes.size() / 3));
    TempFile f(bytes);
    EngineHost host(f.path(), FAE_FORMAT_CSVD);
    mapAndReopen(host);
    ASSERT_EQ(host.record(FAE_MODE_NEXT).str(), rows[0]);
    std::error_code ec;
    std::filesystem::resize_file(f.path(), bytes.size() / 3, ec);
    if (ec)
        GTEST_SKIP() << "the platform keeps the open file from changing";
    for (const int32_t k : {20000, 7, 9000, 1}) {
        SCOPED_TRACE(k);
        clearReports();
        const RecordResult r = host.record(FAE_MODE_AT, static_cast<int16_t>(k));
        if (r.status == 0) {
            EXPECT_EQ(r.str(), rows[k - 1]);
        } else if (r.status == FILE_CHANGED) {
            expectOneFileReport(FILE_CHANGED, LINE_REFILL, f.path());
        } else {
            EXPECT_EQ(r.status, END_OF_FILE);
        }
    }
    for (const int16_t wMode : {FAE_MODE_LAST, FAE_MODE_PREVIOUS, FAE_MODE_PREVIOUS}) {
        const RecordResult r = host.record(wMode);
        EXPECT_TRUE(r.status == FILE_CHANGED || r.status == END_OF_FILE ||
                    (r.status == 0 && !r.fields.empty()))
            << r.status;
    }
    ASSERT_EQ(host.close(), 0);
    ASSERT_EQ(host.open(), 0);
    clearReports();
    expectRecordsOf(host, cut);
    EXPECT_TRUE(takeReports().empty());
}

// A refill that failed part way has put other bytes of the file into the
// buffer: a record found afterwards through an entry in the buffer read
// before is read from the file again, not from those bytes.
TEST(RecordIndexLife, AfterARefillThatFailedPartWay) {
    NEEDS_FAULTS();
    std::string bytes;
    Rows rows;
    for (int i = 0; i < 5000; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "r%05d,xxxxxxxxxxx\r\n", i); // 20 bytes
        bytes += line;
        rows.push_back("1=" + std::string(line, 6) + "|2=xxxxxxxxxxx");
    }
    TempFile f(bytes);
    EngineHost host(f.path(), FAE_FORMAT_CSVD);
    mapAndReopen(host);
    // Rows 1 to 1599 lie in the first buffer; row 1600 crosses its end.
    for (int i = 0; i < 1599; ++i)
        ASSERT_EQ(host.record(FAE_MODE_NEXT).str(), rows[i]);
    {
        InjectedFault fault;
        ASSERT_TRUE(platformTestInjectPartialFault(PLATFORM_FAULT_READ, 1, 5000, ERR_READ_FAULT));
        clearReports();
        EXPECT_NE(host.record(FAE_MODE_NEXT).status, 0);
    }
    EXPECT_EQ(host.record(FAE_MODE_AT, 65).str(), rows[64]);
    EXPECT_EQ(host.record(FAE_MODE_PREVIOUS).str(), rows[63]);
    EXPECT_EQ(host.record(FAE_MODE_AT, 1601).str(), rows[1600]);
}

// Memory for the index that cannot be had fails the call with memFullErr
// and a report of its own line; the host has no part of a record, and the
// same call succeeds once memory is there again.
TEST(RecordIndexLife, MemoryForTheIndexThatCannotBeHad) {
    NEEDS_FAULTS();
    const std::string bytes = records("a", 30000);
    const Rows rows = rowsOf(bytes);
    ASSERT_GT(rows.size(), 200u);
    // Runs call with the next allocation failing: it answers memFullErr,
    // with one report of the index's line; then memory is there again.
    auto withoutMemory = [](auto call) {
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_ALLOC, 1, ERR_NOT_ENOUGH_MEMORY);
        clearReports();
        QuietDialogs quiet;
        call();
        const auto reports = takeReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].report.lKind, 2);
        EXPECT_EQ(reports[0].report.lStatus, memFullErr);
        EXPECT_EQ(reports[0].report.lSourceLine, LINE_INDEX_MEMORY);
        platformTestClearFaults();
    };
    auto expectNoRecord = [](const RecordResult& failed) {
        EXPECT_EQ(failed.status, memFullErr);
        EXPECT_TRUE(failed.fields.empty());
    };
    TempFile f(bytes);
    {
        SCOPED_TRACE("the map");
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.openForMap(), 0);
        withoutMemory([&] { EXPECT_EQ(host.mapInfo(false), memFullErr); });
        ASSERT_EQ(host.mapInfo(false), 0);
        ASSERT_EQ(host.close(), 0);
        ASSERT_EQ(host.open(), 0);
        expectRecordsOf(host, rows);
    }
    {
        SCOPED_TRACE("reading in order");
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.open(), 0);
        Rows read;
        for (int i = 0; i < 63; ++i)
            read.push_back(host.record(FAE_MODE_NEXT).str());
        withoutMemory([&] { expectNoRecord(host.record(FAE_MODE_NEXT)); });
        const Rows rest = host.readRest();
        read.insert(read.end(), rest.begin(), rest.end());
        EXPECT_EQ(read, rows) << "the record that failed comes next";
    }
    {
        SCOPED_TRACE("a record by number");
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.open(), 0);
        withoutMemory([&] { expectNoRecord(host.record(FAE_MODE_AT, 200)); });
        EXPECT_EQ(host.record(FAE_MODE_AT, 200).str(), rows[199]);
        EXPECT_EQ(host.record(FAE_MODE_PREVIOUS).str(), rows[198]);
    }
}
