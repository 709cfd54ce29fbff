// The row of names: passed over by the reading rules wherever it is passed
// over (openFileFAE, every rewinding mode, mode 2 at the top of the file),
// exactly the row the field map reads as names.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Names = std::vector<std::string>;

// What a host sees of a file with the names flag set.
struct NamesView {
    Names names;
    Rows rows;            // the import: mode 2 after openFileFAE
    std::string first;    // mode 1
    std::string second;   // mode 5, record 2
    std::string last;     // mode 4
    std::string previous; // mode 3 after mode 4
    std::string afterMap; // mode 2 right after the map, without a new open
};

std::string shown(const RecordResult& r) {
    return r.status == END_OF_FILE ? "EOF" : r.str();
}

NamesView viewOf(const std::string& bytes, uint32_t lFormat) {
    // Empty lines at the end bring a CR into the part recognition
    // scans, also for files of LF line ends; they make no records.
    TempFile f(bytes + "\r\n\r\n\r\n");
    NamesView v;
    {
        EngineHost host(f.path(), lFormat);
        std::vector<FieldInfo> infos;
        v.rows = host.importAll(true, &infos);
        v.names = names(infos);
        EXPECT_EQ(host.open(), 0);
        v.first = shown(host.record(FAE_MODE_FIRST));
        v.second = shown(host.record(FAE_MODE_AT, 2));
        v.last = shown(host.record(FAE_MODE_LAST));
        v.previous = shown(host.record(FAE_MODE_PREVIOUS));
        EXPECT_EQ(host.close(), 0);
    }
    EngineHost host(f.path(), lFormat);
    EXPECT_EQ(host.initialize(), 0);
    EXPECT_EQ(host.openForMap(), 0);
    EXPECT_EQ(host.mapInfo(true), 0);
    v.afterMap = shown(host.record(FAE_MODE_NEXT));
    return v;
}

} // namespace

TEST(NamesRow, ALineEndInsideQuotesBelongsToTheNames) {
    forEachAnsiCodePage([](unsigned) {
        const struct {
            const char* name;
            std::string bytes;
            uint32_t lFormat;
            std::string street; // the second name
        } cases[] = {
            {"comma mode", "\"Name\",\"Street\r\nNo.\"\r\nAnna,Main 1\r\nBert,Side 2\r\n",
             FAE_FORMAT_CSVD, "Street\r\nNo."},
            {"tab mode", "\"Name\"\t\"Street\r\nNo.\"\r\nAnna\tMain 1\r\nBert\tSide 2\r\n",
             FAE_FORMAT_TSVD, "Street\r\nNo."},
            {"LF alone", "Name,\"Street\nNo.\"\nAnna,Main 1\nBert,Side 2\n", FAE_FORMAT_CSVD,
             "Street\nNo."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const NamesView v = viewOf(c.bytes, c.lFormat);
            EXPECT_EQ(v.names, (Names{"Name", c.street}));
            EXPECT_EQ(v.rows, (Rows{"1=Anna|2=Main 1", "1=Bert|2=Side 2"}));
            EXPECT_EQ(v.first, "1=Anna|2=Main 1");
            EXPECT_EQ(v.second, "1=Bert|2=Side 2");
            EXPECT_EQ(v.last, "1=Bert|2=Side 2");
            EXPECT_EQ(v.previous, "1=Anna|2=Main 1");
            EXPECT_EQ(v.afterMap, "1=Anna|2=Main 1");
        }
    });
}

// Names rows without a line end inside quotes: every pair of line ends
// after them, and an empty line, pass over to the same records in every
// mode.
TEST(NamesRow, RowsWithoutQuotedLineEndsReadAsBefore) {
    forEachAnsiCodePage([](unsigned) {
        const std::string x = "1=x|2=1";
        const std::string y = "1=y|2=2";
        const struct {
            const char* name;
            std::string bytes;
            std::string second, last, previous; // modes 5 (record 2), 4, then 3
        } cases[] = {
            {"CR LF", "a,b\r\nx,1\r\ny,2\r\n", y, y, x},
            {"CR CR", "a,b\r\rx,1\ry,2\r", y, y, x},
            {"LF LF", "a,b\n\nx,1\ny,2\n", y, y, x},
            {"LF CR", "a,b\n\rx,1\n\ry,2\n\r", y, y, x},
            // The LF after the pair is an empty line, which no mode counts.
            {"CR LF LF", "a,b\r\n\nx,1\ny,2\n", y, y, x},
            {"quoted delimiter and quote inside a name", "\"a,\"\"b\",c\"d\r\nx,1\r\ny,2\r\n", y, y,
             x},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const NamesView v = viewOf(c.bytes, FAE_FORMAT_CSVD);
            EXPECT_EQ(v.rows, (Rows{x, y}));
            EXPECT_EQ(v.first, x);
            EXPECT_EQ(v.second, c.second);
            EXPECT_EQ(v.last, c.last);
            EXPECT_EQ(v.previous, c.previous);
            EXPECT_EQ(v.afterMap, x);
        }
    });
}

// The names row's line end at every offset around the refill point: its
// pair, or a second line end, in the next buffer. (Tab mode: recognition
// counts the CR inside the quotes as a line end, and takes the file for
// tab-separated.)
TEST(NamesRow, LineEndAtTheRefillPoint) {
    for (const char* lineEnd : {"\r\n", "\r\r", "\n\r", "\r"}) {
        for (size_t at = 31992; at <= 32000; ++at) {
            SCOPED_TRACE(testing::Message() << at << " " << (lineEnd[1] ? "pair" : "single"));
            const std::string name = "\"\r" + std::string(at - 5, 'n') + "\"";
            const std::string bytes = "a\t" + name + lineEnd + "x\t1\ry\t2\r";
            const NamesView v = viewOf(bytes, FAE_FORMAT_TSVD);
            EXPECT_EQ(v.names, (Names{"a", "\r" + std::string(61, 'n')}));
            EXPECT_EQ(v.rows, (Rows{"1=x|2=1", "1=y|2=2"}));
            EXPECT_EQ(v.second, "1=y|2=2");
            EXPECT_EQ(v.last, "1=y|2=2");
        }
    }
}
