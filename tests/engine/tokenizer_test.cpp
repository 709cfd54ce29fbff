// The reading rules, seen through the whole import protocol: delimiters,
// quotes, blanks, line ends, empty lines and fields, the end of the file,
// long fields and buffer boundaries.
#include "engine_host.h"
#include "read_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The import of the file at path in the case's format, whatever
// recognition would make of it (some cases hold control bytes, which it
// refuses): the instance is initialized on a file of plain lines, for which
// the engine takes the host's format, as a host that knows the format does.
Rows importAs(const ReadCase& c, const std::string& path) {
    TempFile plain("Zeile\r\nZeile\r\n", ".txt");
    EngineHost host(plain.path(), c.bComma ? FAE_FORMAT_CSVD : FAE_FORMAT_TSVD);
    EXPECT_EQ(host.initialize(), 0);
    host.fileSpec.lpszFileName = path.c_str();
    EXPECT_EQ(host.openForMap(), 0);
    EXPECT_EQ(host.mapInfo(false), 0);
    EXPECT_EQ(host.close(), 0);
    EXPECT_EQ(host.open(), 0);
    Rows rows = host.readRest();
    EXPECT_EQ(host.close(), 0);
    return rows;
}

} // namespace

// Every case of the table alone, under each code page the platform can
// choose: the bytes are ASCII and read the same with lead bytes (where the
// general rules take every field) and without.
TEST(Tokenizer, TableOfCases) {
    forEachAnsiCodePage([&](unsigned) {
        for (const ReadCase& c : readCases()) {
            SCOPED_TRACE(c.name);
            TempFile f(c.bytes);
            EXPECT_EQ(importAs(c, f.path()), Rows(c.rows.begin(), c.rows.end()));
        }
    });
}

// Every case behind a plain row that puts it at each offset of a window
// past the first, with plain rows after it: there the quick path of the
// record pass and of the field map reaches the case, and hands over to the
// general rules wherever the case leaves the plain shapes.
TEST(Tokenizer, TableOfCasesAtEveryWindowOffset) {
    for (const ReadCase& c : readCases()) {
        for (unsigned k = 0; k < kWindowOffsets; ++k) {
            SCOPED_TRACE(c.name + ", at offset " + std::to_string(k));
            const PlacedCase p = placeCase(c, k);
            TempFile f(p.bytes);
            EXPECT_EQ(importAs(c, f.path()), Rows(p.rows.begin(), p.rows.end()));
        }
    }
}

TEST(Tokenizer, LastLineIsSeenByTheMapAndAllModes) {
    TempFile f("one\r\ntwo\r\nthree");
    EngineHost host(f.path(), FAE_FORMAT_TSVD);
    std::vector<FieldInfo> infos;
    EXPECT_EQ(host.importAll(false, &infos), (Rows{"1=one", "1=two", "1=three"}));
    EXPECT_EQ(names(infos), (std::vector<std::string>{"Feld 1"}));
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_LAST).str(), "1=three");
    EXPECT_EQ(host.record(FAE_MODE_AT, 3).str(), "1=three");
    EXPECT_EQ(host.record(FAE_MODE_PREVIOUS).str(), "1=two");
}

TEST(Tokenizer, LongFieldsGrowTheBuffer) {
    const std::string longText(70000, 'x');
    std::string quoted = "\"";
    for (int i = 0; i < 20000; ++i)
        quoted += "ab\"\"";
    quoted += "\"";
    std::string quotedText;
    for (int i = 0; i < 20000; ++i)
        quotedText += "ab\"";
    TempFile f("h,h\r\n" + longText + ",s\r\n" + quoted + ",t\r\nab,c\r\n");
    EngineHost host(f.path());
    EXPECT_EQ(host.importAll(),
              (Rows{"1=h|2=h", "1=" + longText + "|2=s", "1=" + quotedText + "|2=t", "1=ab|2=c"}));
}

TEST(Tokenizer, FieldTextIsFollowedByZeros) {
    // Short fields after long ones must not show the long ones' tails; the
    // collector checks the bytes behind every text it receives.
    std::string bytes = "h,h\r\n";
    for (int len : {40000, 3, 35000, 1, 300, 2})
        bytes += std::string(static_cast<size_t>(len), 'y') + ",ab\r\n";
    TempFile f(bytes);
    EngineHost host(f.path());
    const Rows rows = host.importAll();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[4], "1=y|2=ab");
}
