// The quoting rule under the double-byte ANSI code page 932: a lead byte and
// its trail byte are one character, and lDataSize counts characters.
#include "tests/engine/writer_host.h"

#include <string>

namespace {

class WriterDbcs : public WriterTest {
  protected:
    void SetUp() override {
        WriterTest::SetUp();
        if (GetACP() != 932 && !platformTestSetAnsiCodePage(932))
            GTEST_SKIP() << "ANSI code page is " << GetACP() << " and cannot be made 932";
    }
    void TearDown() override {
        WriterTest::TearDown();
        platformTestSetAnsiCodePage(0);
    }
};

// Three hiragana (two bytes each) and a comma as the fourth character.
const std::string kKana = "\x82\xA0\x82\xA2\x82\xA4";

struct DbcsCase {
    const char* name;
    std::string text;
    int64_t dataSize;
    bool bQuoted;
};

const DbcsCase kCases[] = {
    // The limit counts characters: the comma is the 4th character, 7th byte.
    {"LimitReachesCommaAfterThreeCharacters", kKana + ",x", 4, true},
    {"LimitStopsBeforeComma", kKana + ",x", 3, false},
    // The blank is the 2nd character, the 3rd byte.
    {"LimitEndsOnBlankAfterADoubleByteCharacter", "\x82\xA0 x", 2, true},
    {"LimitEndsOnTheDoubleByteCharacter", "\x82\xA0 x", 1, false},
    // The ideographic space 0x8140 is no blank.
    {"DoubleByteSpaceAtTheEndIsNoBlank", "ab\x81\x40", -1, false},
    {"DoubleByteSpaceAtTheStartIsNoBlank",
     "\x81\x40"
     "ab",
     -1, false},
    // A trail byte that is itself a lead-byte value does not swallow the
    // next character.
    {"TrailInLeadRangeThenComma", "\x81\x81,", -1, true},
    {"TrailInLeadRangeThenBlankAtTheEnd", "\x88\x9F ", -1, true},
    {"KanaAlone", kKana, -1, false},
};

class WriterDbcsQuoting : public WriterDbcs, public ::testing::WithParamInterface<DbcsCase> {};

TEST_P(WriterDbcsQuoting, QuotesByCharacters) {
    const DbcsCase& c = GetParam();
    begin(FAE_FORMAT_TSVD);
    record({{1, c.text, 1, c.dataSize}});
    finish();
    const std::string expected = c.bQuoted ? "\"" + c.text + "\"\r\n" : c.text + "\r\n";
    EXPECT_EQ(escaped(expected), escaped(contents()));
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterDbcsQuoting, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterDbcs, WrittenDoubleByteFieldsReadBackWhole) {
    begin(FAE_FORMAT_TSVD);
    record({{1, kKana}, {2, kKana + " "}, {3, "\x81\x40"}});
    finish();
    EXPECT_EQ(escaped(kKana + "\t\"" + kKana + " \"\t\x81\x40\r\n"), escaped(contents()));
}

} // namespace
