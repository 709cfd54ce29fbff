// The reading rules, seen through the whole import protocol: delimiters,
// quotes, blanks, line ends, empty lines and fields, the end of the file,
// long fields and buffer boundaries.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReadCase {
    const char* name;
    std::string bytes;
    uint32_t lHostFormat;
    Rows expected;
};

// Every case, under each code page the platform can choose: the bytes are
// ASCII and read the same with lead bytes (where the general rules take
// every field) and without.
void runCases(const std::vector<ReadCase>& cases) {
    forEachAnsiCodePage([&](unsigned) {
        for (const ReadCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Two empty lines behind a short file bring its last line end
            // into the part recognition scans; they make no records.
            const bool bPad = c.bytes.size() >= 2 && c.bytes.substr(c.bytes.size() - 2) == "\r\n";
            TempFile f(bPad ? c.bytes + "\r\n\r\n" : c.bytes);
            EngineHost host(f.path(), c.lHostFormat);
            EXPECT_EQ(host.importAll(), c.expected);
        }
    });
}

} // namespace

TEST(Tokenizer, CommaMode) {
    const uint32_t CSV = FAE_FORMAT_CSVD;
    runCases({
        {"quoted comma, blanks around",
         "  \"a,b\"  ,c\r\nx,y\r\n",
         CSV,
         {"1=a,b  |2=c", "1=x|2=y"}},
        {"doubled quotes", "\"\"\"q\"\"\",z\r\n1,2\r\n", CSV, {"1=\"q\"|2=z", "1=1|2=2"}},
        {"quote inside an unquoted field", "ab\"c,d\r\ne,f\r\n", CSV, {"1=ab\"c|2=d", "1=e|2=f"}},
        {"blanks before a quote are dropped", "  \"a,b\",c\r\n", CSV, {"1=a,b|2=c"}},
        {"text after the closing quote", "\"ab\"cd\"e,f\r\n", CSV, {"1=abcd\"e|2=f"}},
        {"TAB is data", "a\tb,c\r\n", CSV, {"1=a\tb|2=c"}},
        {"empty line passed over", "a,b\r\n\r\nc,d\r\n", CSV, {"1=a|2=b", "1=c|2=d"}},
        {"empty fields count", "a,,b\r\n,,\r\n,x\r\n", CSV, {"1=a|3=b", "2=x"}},
        {"blanks only make an empty field", "a,   ,b\r\n", CSV, {"1=a|3=b"}},
        {"trailing blanks kept", "a  ,b  \r\n", CSV, {"1=a  |2=b  "}},
        {"line ends",
         "a,1\rb,2\nc,3\r\nd,4\n\re,5\r\rf,6\n\ng,7\r\n",
         CSV,
         {"1=a|2=1", "1=b|2=2", "1=c|2=3", "1=d|2=4", "1=e|2=5", "1=f|2=6", "1=g|2=7"}},
        {"quoted line ends are data",
         "\"multi\r\nline\",x\r\ny,z\r\n",
         CSV,
         {"1=multi\r\nline|2=x", "1=y|2=z"}},
        {"empty quoted field", "\"\",x\r\n", CSV, {"2=x"}},
        {"last line without line end", "a,b\r\nc,d", CSV, {"1=a|2=b", "1=c|2=d"}},
        {"delimiter as the last byte", "a,b\r\nccc,dd,", CSV, {"1=a|2=b", "1=ccc|2=dd"}},
        {"quote still open at the end", "a,b\r\n\"open,text", CSV, {"1=a|2=b", "1=open,text"}},
        {"end-of-file mark after the last line", "a,b\r\nc,d\r\n\x1a", CSV, {"1=a|2=b", "1=c|2=d"}},
        {"end-of-file mark after a delimiter is a field",
         "a,b\r\nc,\x1a",
         CSV,
         {"1=a|2=b", "1=c|2=\x1a"}},
    });
}

TEST(Tokenizer, TabMode) {
    const uint32_t TSV = FAE_FORMAT_TSVD;
    runCases({
        {"blanks are data, a quote after them too", "  \"a\"\tb\r\n", TSV, {"1=  \"a\"|2=b"}},
        {"quotes are honoured", "\"a\tb\"\tc\r\n", TSV, {"1=a\tb|2=c"}},
        // The comma stands after the sample's last line end.
        {"comma is data", "x\ty\r\na,b\tc", TSV, {"1=x|2=y", "1=a,b|2=c"}},
        {"empty line and empty fields", "a\t\tb\r\n\r\n\tc\r\n", TSV, {"1=a|3=b", "2=c"}},
        {"trailing delimiter", "a\tb\r\nccc\tdd\t", TSV, {"1=a|2=b", "1=ccc|2=dd"}},
    });
}

// A last line without line end and without delimiter is delivered; only a
// last line that is nothing but the DOS end-of-file mark is not.
TEST(Tokenizer, LastLineOfPlainLines) {
    for (const uint32_t lFormat : {FAE_FORMAT_CSVD, FAE_FORMAT_TSVD}) {
        SCOPED_TRACE(lFormat);
        runCases({
            {"one column, no final line end",
             "one\r\ntwo\r\nthree",
             lFormat,
             {"1=one", "1=two", "1=three"}},
            {"one column, final line end",
             "one\r\ntwo\r\nthree\r\n",
             lFormat,
             {"1=one", "1=two", "1=three"}},
            {"end-of-file mark alone on the last line",
             "one\r\ntwo\r\n\x1a",
             lFormat,
             {"1=one", "1=two"}},
            {"end-of-file mark with text",
             "one\r\ntwo\r\n\x1a\x1a",
             lFormat,
             {"1=one", "1=two", "1=\x1a\x1a"}},
            {"text ending in the mark",
             "one\r\ntwo\r\nx\x1a",
             lFormat,
             {"1=one", "1=two", "1=x\x1a"}},
        });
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
