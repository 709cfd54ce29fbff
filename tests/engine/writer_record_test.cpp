// The record writer: putRecordFAE's lines, byte for byte.
#include "tests/engine/writer_host.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// One row of the table that WriterLines runs: the supplier hands over the fields in the order
// listed, then answers END_OF_RECORD, and the whole file must equal the expected bytes. Each row
// gets a file of its own, so no row depends on another.
struct LineCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    uint32_t lFormat;
    std::vector<HostField> fields;
    // A value of n pads the line to n - 1 columns: 4 after a single field gives two more
    // separators, while 1, 0 and negative values add nothing.
    int16_t wEnd; // wFieldNum of the FieldValue left with END_OF_RECORD
    // Includes the closing CR LF, which even a record without fields gets.
    std::string expected;
};

// Used with a stated size of 10, which ends before the comma, and of 20, which just takes it in;
// the text is quoted both times because the size plays no part. It must stay above kLines, whose
// rows copy it while the globals of this file are initialized in order.
const std::string k300 = [] {
    std::string s(300, 'x');
    s[19] = ','; // the 20th character
    return s;
}();

// A field's number only sets how far the line is padded before it; a number at or below the
// columns already written still takes the next column. So columns 2, 2, 1 give one empty column
// and then the three fields side by side. The optional values after a field's text are its type,
// its size and whether its text pointer is null.
const LineCase kLines[] = {
    // Comma mode encloses every supplied field; tab mode only where needed.
    {"CommaThree",
     FAE_FORMAT_CSVD,
     {{1, "red"}, {2, "big apple"}, {3, "12\"5"}},
     0,
     "\"red\",\"big apple\",\"12\"\"5\"\r\n"},
    {"TabThree",
     FAE_FORMAT_TSVD,
     {{1, "red"}, {2, "big apple"}, {3, "12\"5"}},
     0,
     "red\tbig apple\t\"12\"\"5\"\r\n"},
    {"CommaCodeWithBlank", FAE_FORMAT_CSV, {{1, "a"}, {2, "b"}}, 0, "\"a\",\"b\"\r\n"},
    {"TabCodeWithBlank", FAE_FORMAT_TSV, {{1, "a"}, {2, "b"}}, 0, "a\tb\r\n"},
    {"OtherCodeIsTabMode", FAE_FORMAT_UNTX, {{1, "a"}, {2, "b"}}, 0, "a\tb\r\n"},
    {"CommaTabAndBlanksQuotedAnyway",
     FAE_FORMAT_CSVD,
     {{1, "a\tb"}, {2, " "}},
     0,
     "\"a\tb\",\" \"\r\n"},
    // The tab-mode rule.
    {"TabLeadingBlank", FAE_FORMAT_TSVD, {{1, " a"}}, 0, "\" a\"\r\n"},
    {"TabTrailingBlank", FAE_FORMAT_TSVD, {{1, "a "}}, 0, "\"a \"\r\n"},
    {"TabOnlyBlank", FAE_FORMAT_TSVD, {{1, " "}}, 0, "\" \"\r\n"},
    {"TabInnerBlank", FAE_FORMAT_TSVD, {{1, "a b"}}, 0, "a b\r\n"},
    {"TabComma", FAE_FORMAT_TSVD, {{1, "a,b"}}, 0, "\"a,b\"\r\n"},
    {"TabTab", FAE_FORMAT_TSVD, {{1, "a\tb"}}, 0, "\"a\tb\"\r\n"},
    {"TabCr", FAE_FORMAT_TSVD, {{1, "a\rb"}}, 0, "\"a\rb\"\r\n"},
    {"TabLf", FAE_FORMAT_TSVD, {{1, "a\nb"}, {2, "c"}}, 0, "\"a\nb\"\tc\r\n"},
    {"TabCrLfInside", FAE_FORMAT_TSVD, {{1, "a\r\nb"}}, 0, "\"a\r\nb\"\r\n"},
    {"TabQuoteInside", FAE_FORMAT_TSVD, {{1, "ab\"c"}}, 0, "\"ab\"\"c\"\r\n"},
    {"TabTwoQuotes", FAE_FORMAT_TSVD, {{1, "\"\""}}, 0, "\"\"\"\"\"\"\r\n"},
    {"CommaAdjacentQuotes", FAE_FORMAT_CSVD, {{1, "a\"\"b"}}, 0, "\"a\"\"\"\"b\"\r\n"},
    {"TabHighBytesAsData", FAE_FORMAT_TSVD, {{1, "\x84\x94\x81"}}, 0, "\x84\x94\x81\r\n"},
    // Control bytes other than TAB, LF and CR force nothing, also next to
    // bytes that do and in texts longer than one 16-byte step.
    {"TabControlBytesBare",
     FAE_FORMAT_TSVD,
     {{1, "a\x01\x08\x0B\x0C"}},
     0,
     "a\x01\x08\x0B\x0C\r\n"},
    {"TabControlBytesThenComma", FAE_FORMAT_TSVD, {{1, "\x01\x02,x"}}, 0, "\"\x01\x02,x\"\r\n"},
    {"TabControlBytesThenTrailingBlank", FAE_FORMAT_TSVD, {{1, "\x01a "}}, 0, "\"\x01a \"\r\n"},
    {"TabLongTextWithControlBytes",
     FAE_FORMAT_TSVD,
     {{1, "\x01" + std::string(20, 'c') + "\x0B" + std::string(12, 'd')}},
     0,
     "\x01" + std::string(20, 'c') + "\x0B" + std::string(12, 'd') + "\r\n"},
    {"TabLongTextWithControlBytesThenQuote",
     FAE_FORMAT_TSVD,
     {{1, "\x01" + std::string(20, 'c') + "\x0B\"" + std::string(12, 'd')}},
     0,
     "\"\x01" + std::string(20, 'c') + "\x0B\"\"" + std::string(12, 'd') + "\"\r\n"},
    // Columns the host skips are empty, unquoted fields.
    {"CommaColumns1And4", FAE_FORMAT_CSVD, {{1, "a"}, {4, "d"}}, 0, "\"a\",,,\"d\"\r\n"},
    {"TabColumns1And4", FAE_FORMAT_TSVD, {{1, "a"}, {4, "d"}}, 0, "a\t\t\td\r\n"},
    {"CommaFirstInColumn3", FAE_FORMAT_CSVD, {{3, "c"}}, 0, ",,\"c\"\r\n"},
    {"TabFirstInColumn3", FAE_FORMAT_TSVD, {{3, "c"}}, 0, "\t\tc\r\n"},
    // The column named with END_OF_RECORD pads the line too.
    {"EndAtOnceColumn0", FAE_FORMAT_CSVD, {}, 0, "\r\n"},
    {"EndAtOnceColumn1", FAE_FORMAT_CSVD, {}, 1, "\r\n"},
    {"EndAtOnceNegative", FAE_FORMAT_TSVD, {}, -3, "\r\n"},
    {"EndAtOnceColumn3", FAE_FORMAT_CSVD, {}, 3, ",\r\n"},
    {"CommaEndPadsTo3Columns", FAE_FORMAT_CSVD, {{1, "a"}}, 4, "\"a\",,\r\n"},
    {"TabEndPadsTo3Columns", FAE_FORMAT_TSVD, {{1, "a"}}, 4, "a\t\t\r\n"},
    {"EndBelowColumnsAddsNothing", FAE_FORMAT_CSVD, {{1, "a"}, {2, "b"}}, 2, "\"a\",\"b\"\r\n"},
    // Empty texts count as columns.
    {"CommaEmptyText", FAE_FORMAT_CSVD, {{1, ""}, {2, "b"}, {3, ""}}, 0, "\"\",\"b\",\"\"\r\n"},
    {"TabEmptyText", FAE_FORMAT_TSVD, {{1, ""}, {2, "b"}, {3, ""}}, 0, "\tb\t\r\n"},
    // Column numbers are neither sorted nor refused.
    {"RepeatedAndFallingColumns",
     FAE_FORMAT_CSVD,
     {{2, "a"}, {2, "b"}, {1, "c"}},
     0,
     ",\"a\",\"b\",\"c\"\r\n"},
    // Tab mode judges the whole text, up to its zero, whatever wType and
    // lDataSize say; texts that need no quotes stay bare.
    {"TabNonTextJudgedToo", FAE_FORMAT_TSVD, {{1, "a\"b", 2}}, 0, "\"a\"\"b\"\r\n"},
    {"TabSizeZeroJudgedToo", FAE_FORMAT_TSVD, {{1, "a\"b,", 1, 0}}, 0, "\"a\"\"b,\"\r\n"},
    {"TabTypesAndSizesInOneRecord",
     FAE_FORMAT_TSVD,
     {{1, "a\tb", 2}, {2, "c\r\nd", 1, 0}, {3, "e"}},
     0,
     "\"a\tb\"\t\"c\r\nd\"\te\r\n"},
    {"TabPlainNonTextStaysBare",
     FAE_FORMAT_TSVD,
     {{1, "plain", 0}, {2, "x y", 3, 0}, {3, "z", -1, 1}},
     0,
     "plain\tx y\tz\r\n"},
    {"CommaNonTextStillEnclosed", FAE_FORMAT_CSVD, {{1, "a", 2}}, 0, "\"a\"\r\n"},
    {"CommaSizeZeroStillEnclosed", FAE_FORMAT_CSVD, {{1, "a\"", 1, 0}}, 0, "\"a\"\"\"\r\n"},
    {"TabCommaBeyondTheSize", FAE_FORMAT_TSVD, {{1, k300, 1, 10}}, 0, "\"" + k300 + "\"\r\n"},
    {"TabCommaAtTheSize", FAE_FORMAT_TSVD, {{1, k300, 1, 20}}, 0, "\"" + k300 + "\"\r\n"},
    {"TabBlankAtTheSizeIsInside", FAE_FORMAT_TSVD, {{1, "ab cd", 1, 3}}, 0, "ab cd\r\n"},
    {"TabLeadingBlankWithSizeOne", FAE_FORMAT_TSVD, {{1, " abc", 1, 1}}, 0, "\" abc\"\r\n"},
    {"TabTrailingBlankBeyondTheSize", FAE_FORMAT_TSVD, {{1, "abc ", 1, 2}}, 0, "\"abc \"\r\n"},
    {"TabSizeBeyondTheTextIsHarmless", FAE_FORMAT_TSVD, {{1, "abc", 1, 100000}}, 0, "abc\r\n"},
    // A null text is written as an empty one.
    {"CommaNullText", FAE_FORMAT_CSVD, {{1, "", 1, 5, true}, {2, "b"}}, 0, "\"\",\"b\"\r\n"},
    {"TabNullText", FAE_FORMAT_TSVD, {{1, "", 1, 5, true}, {2, "b"}}, 0, "\tb\r\n"},
};

class WriterLines : public WriterTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(WriterLines, WritesTheLine) {
    const LineCase& c = GetParam();
    begin(c.lFormat);
    record(c.fields, c.wEnd);
    // The file must be closed before it is read, since a short line stays in the stream's buffer
    // until then.
    finish();
    EXPECT_EQ(escaped(c.expected), escaped(contents()));
    EXPECT_TRUE(takeReports().empty());
}

// Names each test after its row instead of its index, so a failure points to the row and inserting
// a row renames no other test.
INSTANTIATE_TEST_SUITE_P(Writer, WriterLines, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

using WriterRecord = WriterTest;

// Three fields and the end make four calls. The skipped columns 3 and 4 are filled in by the
// writer without asking the supplier, and the arguments are the same in every call, the last one
// included.
TEST_F(WriterRecord, CallsTheSupplierOncePerFieldAndOnceForTheEnd) {
    begin(FAE_FORMAT_CSVD);
    HostRecord rec({{1, "a"}, {2, "b"}, {5, "c"}});
    ASSERT_EQ(0, putRecord(rec));
    const auto& calls = SupplyScript::current().calls;
    ASSERT_EQ(4u, calls.size());
    for (const auto& args : calls)
        EXPECT_EQ((std::vector<int32_t>{0, 0, CPTOKEN_DOS}), args);
    finish();
}

// Only END_OF_RECORD ends a record. Both 7 and -1 come with a field, which is written as it would
// be after 0, and putRecord still answers 0.
TEST_F(WriterRecord, OtherSupplierResultsWriteTheField) {
    begin(FAE_FORMAT_TSVD);
    FieldValue a{}, b{}, end{};
    a.wFieldNum = 1;
    a.wType = 1;
    a.lDataSize = 2;
    a.lpText = "a";
    b = a;
    b.wFieldNum = 2;
    b.lpText = "b";
    // Each step pairs the supplier's result with the field it points to. The end's field number is
    // 0, so it pads nothing.
    SupplyScript::current().fieldSteps = {{7, &a}, {-1, &b}, {END_OF_RECORD, &end}};
    EXPECT_EQ(0, api.putRecord(&inst, scriptedSupplyField));
    finish();
    EXPECT_EQ("a\tb\r\n", contents());
}

// With no field to name a column, the end adds no padding and only CR LF is written.
TEST_F(WriterRecord, EndOfRecordWithThePointerNeverSetWritesAnEmptyLine) {
    begin(FAE_FORMAT_CSVD);
    SupplyScript::current().fieldSteps = {{END_OF_RECORD, nullptr}};
    EXPECT_EQ(0, api.putRecord(&inst, scriptedSupplyField));
    finish();
    EXPECT_EQ("\r\n", contents());
}

TEST_F(WriterRecord, AFieldAnsweredWithoutAPointerEndsTheLine) {
    begin(FAE_FORMAT_CSVD);
    FieldValue b{};
    b.wFieldNum = 2;
    b.wType = 1;
    b.lDataSize = 2;
    b.lpText = "b";
    // Column 2 waits in the second step to expose a writer that asks again: the line would then
    // hold a separator and "b". The single recorded call shows that the missing pointer ended the
    // record at once, without an error.
    SupplyScript::current().fieldSteps = {{0, nullptr}, {0, &b}, {END_OF_RECORD, &b}};
    EXPECT_EQ(0, api.putRecord(&inst, scriptedSupplyField));
    EXPECT_EQ(1u, SupplyScript::current().calls.size());
    finish();
    EXPECT_EQ("\r\n", contents());
}

// The end supplies no field of its own, so the last one seen is still column 3. That asks for
// padding to 2 columns, and the line already has 3.
TEST_F(WriterRecord, EndOfRecordLeavingThePreviousFieldAddsNoColumn) {
    begin(FAE_FORMAT_CSVD);
    FieldValue a{};
    a.wFieldNum = 3;
    a.wType = 1;
    a.lDataSize = 2;
    a.lpText = "a";
    SupplyScript::current().fieldSteps = {{0, &a}, {END_OF_RECORD, nullptr}};
    EXPECT_EQ(0, api.putRecord(&inst, scriptedSupplyField));
    finish();
    EXPECT_EQ(",,\"a\"\r\n", contents());
}

// The column count starts afresh with each record: column 2 in the third one gets its leading tab
// although the first record already had two columns.
TEST_F(WriterRecord, RecordsFollowEachOtherLineByLine) {
    begin(FAE_FORMAT_TSVD);
    record({{1, "a"}, {2, "b"}});
    record({});
    record({{2, "c d"}});
    finish();
    EXPECT_EQ("a\tb\r\n\r\n\tc d\r\n", contents());
}

TEST_F(WriterRecord, FieldsLongerThanTheStreamBufferArriveWhole) {
    // 100000 bytes with quotes spread through them: the quoted text crosses
    // several 32000-byte buffers.
    std::string text;
    // Every seven steps add one quote and six times "field", 31 bytes. The loop stops at 100001
    // bytes with 3226 quotes, so the doubled text has 103227.
    for (int i = 0; text.size() < 100000; ++i)
        text += i % 7 == 0 ? "\"" : "field";
    std::string doubled;
    for (char c : text)
        doubled += c == '"' ? "\"\"" : std::string(1, c);
    begin(FAE_FORMAT_CSVD);
    record({{1, text}, {3, "z"}});
    // The first line is 103236 bytes long, so this one starts 7236 bytes into a buffer and its
    // text meets the buffer ends at other places than before.
    record({{1, text}});
    finish();
    const std::string line1 = "\"" + doubled + "\",,\"z\"\r\n";
    const std::string line2 = "\"" + doubled + "\"\r\n";
    const std::string got = contents();
    // Sizes are compared first and the contents only as true or false, which keeps a failure from
    // printing some 200000 bytes.
    ASSERT_EQ(line1.size() + line2.size(), got.size());
    EXPECT_TRUE(got == line1 + line2);
}

// 65537 is one more than 16 bits can count. A 16-bit column count would be back at 0 before the
// last field and drop its separator; a signed one would turn negative after 32767 and pad the
// following field again.
TEST_F(WriterRecord, ALineOfMoreFieldsThanAFieldNumberCountsKeepsEverySeparator) {
    // Field numbers stop at 32767; the columns of the line go on counting,
    // so that no field is padded again or written without its separator.
    constexpr int kFields = 65537;
    std::vector<HostField> fields;
    // From the 32768th field on the number stays at 32767, no higher than the columns already
    // written, so each of these fields gets exactly one separator. The alternating letters show a
    // lost or repeated field.
    for (int i = 1; i <= kFields; ++i)
        fields.push_back({static_cast<int16_t>(std::min(i, 32767)), i % 2 ? "a" : "b"});
    begin(FAE_FORMAT_TSVD);
    record(std::move(fields));
    finish();
    // Built from the index, not from the fields, which were moved into the record.
    std::string expected;
    for (int i = 1; i <= kFields; ++i)
        expected += std::string(i > 1 ? "\t" : "") + (i % 2 ? "a" : "b");
    const std::string got = contents();
    ASSERT_EQ(expected.size() + 2, got.size());
    EXPECT_TRUE(got == expected + "\r\n");
}

// The first call has to come before begin, while the instance has no context yet. The supplier is
// not called then, and a null supplier on an open file leaves no bytes, not even CR LF. These
// errors are only returned; no report is made.
TEST_F(WriterRecord, WithoutAContextOrSupplierAnswersParamErr) {
    EXPECT_EQ(paramErr, api.putRecord(&inst, scriptedSupplyField));
    EXPECT_TRUE(SupplyScript::current().calls.empty());
    EXPECT_EQ(paramErr, api.putRecord(nullptr, scriptedSupplyField));
    begin(FAE_FORMAT_CSVD);
    EXPECT_EQ(paramErr, api.putRecord(&inst, nullptr));
    finish();
    EXPECT_EQ("", contents());
    EXPECT_TRUE(takeReports().empty());
}

} // namespace
