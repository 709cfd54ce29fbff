// Field map discovery: names from the first row or generated, the values
// written into the MapInfo, and copyFieldInfo.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Names = std::vector<std::string>;

Names mapNames(const std::string& bytes, bool bNames, uint32_t lFormat = FAE_FORMAT_CSVD) {
    TempFile f(bytes);
    EngineHost host(f.path(), lFormat);
    std::vector<FieldInfo> infos;
    host.importAll(bNames, &infos);
    for (size_t i = 0; i < infos.size(); ++i)
        EXPECT_EQ(infos[i].wFieldNum, static_cast<int16_t>(i + 1));
    return names(infos);
}

// The record as initFieldInfo fills it, for a name.
FieldInfo expectedInfo(int16_t wFieldNum, const std::string& name) {
    FieldInfo e;
    std::memset(&e, 0, sizeof e);
    e.wFieldNum = wFieldNum;
    e.wHostWord4 = 1;
    e.wType = 1;
    e.wCodePage = CPTOKEN_DOS;
    e.wHostWord12 = CPTOKEN_DOS;
    e.lDataSize = 256;
    e.wHostWord28 = 1;
    std::memcpy(e.szName, name.data(), name.size());
    return e;
}

void expectSameBytes(const FieldInfo& got, const FieldInfo& want) {
    EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got)) << got.wFieldNum << " " << got.szName;
}

} // namespace

TEST(FieldMap, NamesFromTheFirstRowThenGenerated) {
    const std::string file = "id,name,city\r\n1,a,b,c,d\r\n2,x\r\n";
    EXPECT_EQ(mapNames(file, true), (Names{"id", "name", "city", "Feld 4", "Feld 5"}));
    EXPECT_EQ(mapNames(file, false), (Names{"Feld 1", "Feld 2", "Feld 3", "Feld 4", "Feld 5"}));
    EXPECT_EQ(mapNames("a,b,c,d\r\n1,2\r\n3\r\n", true), (Names{"a", "b", "c", "d"}));
    // An empty name stays empty; names follow the reading rules.
    EXPECT_EQ(mapNames("a,,\"c,d\"\r\n1,2,3\r\n", true), (Names{"a", "", "c,d"}));
}

TEST(FieldMap, RecordsAsInitFieldInfoFillsThem) {
    const std::string n70(70, 'N');
    const std::string n62(62, 'M');
    TempFile f(n70 + "," + n62 + "\r\n1,2,3\r\n");
    EngineHost host(f.path());
    std::vector<FieldInfo> infos;
    host.importAll(true, &infos);
    ASSERT_EQ(infos.size(), 3u);
    expectSameBytes(infos[0], expectedInfo(1, n70.substr(0, 62)));
    expectSameBytes(infos[1], expectedInfo(2, n62));
    expectSameBytes(infos[2], expectedInfo(3, "Feld 3"));
}

TEST(FieldMap, MapInfoValuesAndTheCopyFunction) {
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    std::memset(&host.map, 0x5A, sizeof host.map);
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.openForMap(), 0);
    ASSERT_EQ(host.mapInfo(false), 0);
    const MapInfo& m = host.map;
    EXPECT_EQ(m.wHostWord0, 0x5A5A);
    EXPECT_EQ(m.wHostWord2, 1);
    EXPECT_EQ(m.wHostWord4, 1);
    EXPECT_EQ(m.wHostWord6, 64);
    EXPECT_EQ(m.wHostWord8, 1);
    EXPECT_EQ(m.wNamesInFirstRow, 0);
    EXPECT_EQ(m.wHostWord12, 0);
    EXPECT_EQ(m.wHostWord14, 7);
    EXPECT_EQ(m.wHostWord16, 0);
    EXPECT_EQ(m.wHostWord18, 1);
    EXPECT_EQ(m.abHost24[0], 0x5A);
    EXPECT_EQ(m.abHost24[27], 0x5A);
    for (uint8_t b : m.abHostArea)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(m.abHost566[0], 0x5A);
    EXPECT_EQ(m.abHost566[513], 0x5A);
    ASSERT_NE(m.lpfnCopyFieldInfo, nullptr);

    FieldInfo src;
    std::memset(&src, 0x77, sizeof src);
    src.wFieldNum = 9;
    src.wHostWord4 = 33;
    std::memset(src.szName, 'Q', sizeof src.szName); // not even terminated
    FieldInfo dst;
    std::memset(&dst, 0x11, sizeof dst);
    EXPECT_EQ(m.lpfnCopyFieldInfo(&src, &dst), 0);
    FieldInfo want = expectedInfo(9, std::string(62, 'Q'));
    want.wHostWord4 = 33;
    expectSameBytes(dst, want);
    // Onto itself, after the engine's instance is gone: it needs no context.
    EXPECT_EQ(host.close(), 0);
    EXPECT_EQ(host.terminate(), 0);
    FieldInfo self = expectedInfo(4, "short");
    self.wHostWord4 = 5;
    EXPECT_EQ(m.lpfnCopyFieldInfo(&self, &self), 0);
    FieldInfo wantSelf = expectedInfo(4, "short");
    wantSelf.wHostWord4 = 5;
    expectSameBytes(self, wantSelf);
}

TEST(FieldMap, EmptyFileReportsNothing) {
    for (const bool bNames : {false, true}) {
        TempFile f("a,b\r\nc,d\r\n");
        EngineHost host(f.path());
        ASSERT_EQ(host.initialize(), 0);
        f.rewrite("");
        ASSERT_EQ(host.openForMap(), 0);
        std::vector<FieldInfo> infos;
        EXPECT_EQ(host.mapInfo(bNames, &infos), 0);
        EXPECT_TRUE(infos.empty());
        EXPECT_EQ(host.record(FAE_MODE_LAST).status, END_OF_FILE);
        RecordResult r = host.record(FAE_MODE_FIRST);
        EXPECT_EQ(r.status, END_OF_FILE);
        EXPECT_EQ(r.wPercent, -1) << "no progress for an empty file";
    }
}

TEST(FieldMap, RowsWithDataAreCountedForTheLastRecord) {
    // Names row, two data rows with an empty line between: three rows with
    // data, so the last record is found.
    TempFile f("n1,n2\r\nA,1\r\n\r\nB,2\r\n");
    EngineHost host(f.path());
    host.importAll(true);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_LAST).str(), "1=B|2=2");
}

TEST(FieldMap, LeavesTheStreamAtTheTop) {
    TempFile f("n1,n2\r\nA,1\r\nB,2\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.openForMap(), 0);
    ASSERT_EQ(host.mapInfo(true), 0);
    // Still at offset 0 with lRecord 0: the next record skips the names.
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=A|2=1");
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=B|2=2");
}

// Without a ReceiveFieldInfoProc the map could not be told: paramErr, the
// MapInfo untouched, no map kept, the stream where it stood.
TEST(FieldMap, WithoutACallbackNothingIsRead) {
    TempFile f("n1,n2\r\nA,1\r\nB,2\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.openForMap(), 0);
    MapInfo map;
    std::memset(&map, 0x5A, sizeof map);
    map.wNamesInFirstRow = 1;
    const MapInfo before = map;
    EXPECT_EQ(host.api().getMapInfo(&host.inst, nullptr, &map), paramErr);
    EXPECT_EQ(0, std::memcmp(&map, &before, sizeof map));
    // No statistics, so no last record; no names flag kept, so the first
    // row is a record.
    EXPECT_EQ(host.record(FAE_MODE_LAST).status, END_OF_FILE);
    EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), "1=n1|2=n2");
}
