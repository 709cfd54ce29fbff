// Rows with more fields than a 16-bit field number can count: the call
// fails with TOO_MANY_FIELDS and a report, and no field is numbered past
// 32,767; a row of exactly 32,767 fields is read as any other.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int LINE_TOO_MANY_FIELDS = 1296;
constexpr int MOST_FIELDS = 32767;

// A row of n fields, each the letter f (every seventh quoted).
std::string wideRow(int n, char delim) {
    std::string row;
    for (int i = 0; i < n; ++i) {
        if (i)
            row += delim;
        row += i % 7 == 3 ? "\"f\"" : "f";
    }
    return row;
}

// The one report of a call that failed on a too wide row of the file.
void expectTooManyFieldsReport(const std::string& path) {
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.lStatus, TOO_MANY_FIELDS);
    EXPECT_EQ(reports[0].report.lSourceLine, LINE_TOO_MANY_FIELDS);
    EXPECT_STREQ(reports[0].szSourceFile, "delimfae");
    EXPECT_EQ(std::string(reports[0].szFileName), path);
}

// Field numbers counting up from 1 without a gap, none past 32,767.
void expectNumberedInOrder(const std::vector<int16_t>& numbers) {
    ASSERT_LE(numbers.size(), static_cast<size_t>(MOST_FIELDS));
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], static_cast<int16_t>(i + 1));
}

const struct {
    const char* name;
    uint32_t lFormat;
    char delim;
} kModes[] = {{"comma mode", FAE_FORMAT_CSVD, ','}, {"tab mode", FAE_FORMAT_TSVD, '\t'}};

} // namespace

TEST(WideRows, ARecordTooWideToNumberFailsTheCall) {
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.name);
        const std::string head = std::string("h") + m.delim + "h\r\n";
        TempFile f(head + wideRow(40000, m.delim) + "\r\nafter" + m.delim + "x\r\n");
        EngineHost host(f.path(), m.lFormat);
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.open(), 0);
        EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=h|2=h");
        clearReports();
        const RecordResult r = host.record(FAE_MODE_NEXT);
        EXPECT_EQ(r.status, TOO_MANY_FIELDS);
        std::vector<int16_t> numbers;
        for (const ReceivedField& field : r.fields)
            numbers.push_back(field.wFieldNum);
        expectNumberedInOrder(numbers);
        expectTooManyFieldsReport(f.path());
        // A rewinding mode reads again.
        EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), "1=h|2=h");
        EXPECT_EQ(host.record(FAE_MODE_AT, 3).str(), std::string("1=after|2=x"));
    }
}

TEST(WideRows, ARowOfTheMostFieldsIsRead) {
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.name);
        const std::string row = wideRow(MOST_FIELDS, m.delim);
        TempFile f(std::string("a") + m.delim + "b\r\n" + row + "\r\n" + row + "\r\nz\r\n");
        EngineHost host(f.path(), m.lFormat);
        std::vector<FieldInfo> infos;
        clearReports();
        const Rows rows = host.importAll(true, &infos);
        EXPECT_TRUE(takeReports().empty());
        ASSERT_EQ(infos.size(), static_cast<size_t>(MOST_FIELDS));
        EXPECT_EQ(infos.back().wFieldNum, MOST_FIELDS);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], rows[1]);
        EXPECT_EQ(rows[0].substr(rows[0].size() - 8), "|32767=f");
        EXPECT_EQ(rows[2], "1=z");
    }
}

// The map names no field it cannot number: a too wide row of names, or a
// too wide data row in the scan of the whole file, fails getMapInfoFAE,
// and the names already reported are numbered in order.
TEST(WideRows, TheMapFailsOnARowTooWideToNumber) {
    struct Case {
        std::string name;
        std::string bytes;
        uint32_t lFormat;
        bool bNames;
    };
    // A wide first row is recognized only in tab mode, where recognition
    // takes the quoted CR for a line end.
    std::vector<Case> cases = {
        {"row of names", "f\t\"x\r\"\t" + wideRow(40000, '\t') + "\r\na\tb\r\n", FAE_FORMAT_TSVD,
         true},
    };
    for (const auto& m : kModes) {
        const std::string narrow = std::string("a") + m.delim + "b\r\n";
        cases.push_back({std::string("data row with names, ") + m.name,
                         narrow + wideRow(40000, m.delim) + "\r\n", m.lFormat, true});
        cases.push_back({std::string("data row one field too wide, ") + m.name,
                         narrow + wideRow(MOST_FIELDS + 1, m.delim) + "\r\n", m.lFormat, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(c.bytes);
        EngineHost host(f.path(), c.lFormat);
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.openForMap(), 0);
        clearReports();
        std::vector<FieldInfo> infos;
        EXPECT_EQ(host.mapInfo(c.bNames, &infos), TOO_MANY_FIELDS);
        std::vector<int16_t> numbers;
        for (const FieldInfo& info : infos)
            numbers.push_back(info.wFieldNum);
        expectNumberedInOrder(numbers);
        expectTooManyFieldsReport(f.path());
    }
}
