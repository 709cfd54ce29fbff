// The writers under the double-byte ANSI code page 932: a lead byte and the
// byte after it are one character, neither doubled nor taken for a byte
// that forces quotes, so that what is written reads back whole.
#include "tests/engine/engine_host.h"
#include "tests/engine/writer_host.h"

#include <string>
#include <vector>

namespace {

using WriterDbcs = AtCodePage<932>;

// Three hiragana (two bytes each) and a comma as the fourth character.
const std::string kKana = "\x82\xA0\x82\xA2\x82\xA4";

struct DbcsCase {
    const char* name;
    std::string text;
    bool bQuoted;
    int64_t dataSize = -1;
};

const DbcsCase kCases[] = {
    // The comma is the 4th character, 7th byte; the whole text is judged
    // whatever lDataSize says.
    {"CommaAfterThreeCharacters", kKana + ",x", true},
    {"CommaAfterThreeCharactersBeyondTheSize", kKana + ",x", true, 3},
    // The blank is the 2nd character, the 3rd byte, and inside.
    {"BlankAfterADoubleByteCharacter", "\x82\xA0 x", false},
    // The ideographic space 0x8140 is no blank.
    {"DoubleByteSpaceAtTheEndIsNoBlank", "ab\x81\x40", false},
    {"DoubleByteSpaceAtTheStartIsNoBlank",
     "\x81\x40"
     "ab",
     false},
    // A trail byte that is itself a lead-byte value does not swallow the
    // next character.
    {"TrailInLeadRangeThenComma", "\x81\x81,", true},
    {"TrailInLeadRangeThenBlankAtTheEnd", "\x88\x9F ", true},
    {"KanaAlone", kKana, false},
    // A quote, TAB, comma, CR or LF right after a lead byte is its trail
    // byte, plain text.
    {"QuoteAsTrailByte", "\x81\"", false},
    {"TabAsTrailByte", "a\x81\tb", false},
    {"CommaAsTrailByte", "\x9F,", false},
    {"CrLfAsTrailBytes", "\x82\r\xE0\n", false},
    {"BlankAsLastTrailByte", "x\xFC ", false},
    // A lone lead byte at the end is one byte, as in a single-byte page.
    {"LoneLeadByteAtTheEnd", "ab\x81", false},
};

class WriterDbcsQuoting : public WriterDbcs, public ::testing::WithParamInterface<DbcsCase> {};

// Tab mode judges the text by characters; every double quote that is a
// character of its own is doubled.
std::string tabField(const DbcsCase& c) {
    std::string body;
    for (size_t i = 0; i < c.text.size(); ++i) {
        const auto b = static_cast<unsigned char>(c.text[i]);
        if (IsDBCSLeadByte(b) && i + 1 < c.text.size()) {
            body += c.text.substr(i++, 2);
            continue;
        }
        body += c.text[i];
        if (b == '"')
            body += '"';
    }
    return c.bQuoted ? "\"" + body + "\"" : body;
}

TEST_P(WriterDbcsQuoting, QuotesByCharacters) {
    const DbcsCase& c = GetParam();
    begin(FAE_FORMAT_TSVD);
    record({{1, c.text, 1, c.dataSize}});
    finish();
    EXPECT_EQ(escaped(tabField(c) + "\r\n"), escaped(contents()));
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterDbcsQuoting, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterDbcs, WrittenDoubleByteFieldsReadBackWhole) {
    begin(FAE_FORMAT_TSVD);
    record({{1, kKana}, {2, kKana + " "}, {3, "\x81\x40"}});
    finish();
    EXPECT_EQ(escaped(kKana + "\t\"" + kKana + " \"\t\x81\x40\r\n"), escaped(contents()));
}

// Lines whose texts hold a double quote, a separator or a line break right
// after a lead byte, in both modes, byte for byte; read back under the same
// code page, each gives the fields that were put.
struct DbcsLineCase {
    const char* name;
    uint32_t lFormat;
    std::vector<std::string> texts;
    std::string expected;
};

const DbcsLineCase kLines[] = {
    {"CommaQuoteAfterLeadByte", FAE_FORMAT_CSVD, {"\x81\"", "y"}, "\"\x81\"\",\"y\"\r\n"},
    {"TabQuoteAfterLeadByte", FAE_FORMAT_TSVD, {"\x81\"", "y"}, "\x81\"\ty\r\n"},
    {"CommaQuoteOfItsOwnAfterAPair",
     FAE_FORMAT_CSVD,
     {"\x81\x81\"", "y"},
     "\"\x81\x81\"\"\",\"y\"\r\n"},
    {"TabQuoteOfItsOwnAfterAPair", FAE_FORMAT_TSVD, {"\x81\x81\"", "y"}, "\"\x81\x81\"\"\"\ty\r\n"},
    {"CommaSeparatorsAfterLeadBytes",
     FAE_FORMAT_CSVD,
     {"a\x81,b\x82\tc", "d"},
     "\"a\x81,b\x82\tc\",\"d\"\r\n"},
    {"TabSeparatorsAfterLeadBytes",
     FAE_FORMAT_TSVD,
     {"a\x81,b\x82\tc", "d"},
     "a\x81,b\x82\tc\td\r\n"},
    {"CommaLineBreaksAfterLeadBytes",
     FAE_FORMAT_CSVD,
     {"\x9F\r\x9F\n", "e"},
     "\"\x9F\r\x9F\n\",\"e\"\r\n"},
    {"TabLineBreaksAfterLeadBytes", FAE_FORMAT_TSVD, {"\x9F\r\x9F\n", "e"}, "\x9F\r\x9F\n\te\r\n"},
    // A quote of its own still forces quotes; the pair before it is not
    // doubled.
    {"TabPairThenQuoteThenPair",
     FAE_FORMAT_TSVD,
     {"\x81\"\"\x81\"", "z"},
     "\"\x81\"\"\"\x81\"\"\tz\r\n"},
    // Texts crossing the 16-byte steps of the copy.
    {"CommaPairsAcrossCopySteps",
     FAE_FORMAT_CSVD,
     {"0123456789abcd\x81\"efghijklmnopq\x81\"", "z"},
     "\"0123456789abcd\x81\"efghijklmnopq\x81\"\",\"z\"\r\n"},
};

class WriterDbcsLines : public WriterDbcs, public ::testing::WithParamInterface<DbcsLineCase> {};

TEST_P(WriterDbcsLines, WritesAndReadsBackTheFields) {
    const DbcsLineCase& c = GetParam();
    begin(c.lFormat);
    std::vector<HostField> fields;
    std::string row;
    for (size_t i = 0; i < c.texts.size(); ++i) {
        fields.push_back({static_cast<int16_t>(i + 1), c.texts[i]});
        row += (i ? "|" : "") + std::to_string(i + 1) + "=" + c.texts[i];
    }
    record(fields);
    record({{1, "end"}, {2, "row"}});
    finish();
    EXPECT_EQ(escaped(c.expected +
                      (c.lFormat == FAE_FORMAT_CSVD ? "\"end\",\"row\"\r\n" : "end\trow\r\n")),
              escaped(contents()));
    EngineHost host(path);
    EXPECT_EQ(host.importAll(), (Rows{row, "1=end|2=row"}));
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterDbcsLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that grows when converted into code page 932 reads back whole
// under 932: the degree sign becomes 0x81 0x8B.
TEST_F(WriterDbcs, ConvertedNamesReadBackWhole) {
    begin(FAE_FORMAT_TSVD);
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "Grad\xB0", 932), hostFieldInfo(2, "x", 932)};
    EXPECT_EQ(0, putNames(infos));
    record({{1, "1"}, {2, "2"}});
    finish();
    EXPECT_EQ(escaped("Grad\x81\x8B\tx\r\n1\t2\r\n"), escaped(contents()));
    EngineHost host(path);
    std::vector<FieldInfo> got;
    EXPECT_EQ(host.importAll(true, &got), (Rows{"1=1|2=2"}));
    EXPECT_EQ(names(got), (std::vector<std::string>{"Grad\x81\x8B", "x"}));
}

} // namespace
