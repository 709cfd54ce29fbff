// The header row writer: putMapInfoFAE, the row of names and their
// conversion from code page 1252.
#include "tests/engine/writer_host.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using WriterHeader = WriterTest;

// The receive callback gets no argument through which a test could pass a target, so the texts go
// into this one static list. It lives as long as the process, and a test must clear it before it
// reads a record.
std::vector<std::string>& receivedTexts() {
    static std::vector<std::string> v;
    return v;
}

// Copies the text into a string of its own up to the zero byte, so lpText must not be null. The
// result 0 lets the engine go on to the next field, as the two texts of one record below show.
int16_t FAE_CALL receiveText(FieldValue* lpValue) {
    receivedTexts().emplace_back(lpValue->lpText);
    return 0;
}

TEST_F(WriterHeader, CommaModeEnclosesEveryName) {
    begin(FAE_FORMAT_CSVD);
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "Name"), hostFieldInfo(2, "City"),
                                    hostFieldInfo(3, "Zip")};
    EXPECT_EQ(0, putNames(infos));
    record({{1, "x"}});
    finish();
    EXPECT_EQ("\"Name\",\"City\",\"Zip\"\r\n\"x\"\r\n", contents());
    // putNames hands the engine pointers to these very elements, so the resolved 850 is found here
    // in place of the CPTOKEN_DOS that hostFieldInfo had set.
    for (const FieldInfo& i : infos)
        EXPECT_EQ(850, i.wCodePage);
    EXPECT_TRUE(takeReports().empty());
}

// A blank at the end, a comma or a double quote forces quotes, while a blank inside, as in Zip
// code, does not. Quotes within a name are doubled, so say "hi" becomes "say ""hi""".
TEST_F(WriterHeader, TabModeQuotesByTheRule) {
    begin(FAE_FORMAT_TSVD);
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "Name"), hostFieldInfo(2, "end "),
                                    hostFieldInfo(3, "a,b"), hostFieldInfo(4, "say \"hi\""),
                                    hostFieldInfo(5, "Zip code")};
    EXPECT_EQ(0, putNames(infos));
    finish();
    EXPECT_EQ("Name\t\"end \"\t\"a,b\"\t\"say \"\"hi\"\"\"\tZip code\r\n", contents());
}

// Field number 3 right after 1 leaves column 2 without a name. Its separator is still written, but
// no pair of quotes, even in comma mode.
TEST_F(WriterHeader, SkippedColumnsAreEmpty) {
    begin(FAE_FORMAT_CSVD);
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "a"), hostFieldInfo(3, "c")};
    EXPECT_EQ(0, putNames(infos));
    finish();
    EXPECT_EQ("\"a\",,\"c\"\r\n", contents());
}

TEST_F(WriterHeader, TheSupplierGetsThePointerAndTheDosToken) {
    begin(FAE_FORMAT_CSVD);
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "a")};
    EXPECT_EQ(0, putNames(infos));
    const auto& calls = SupplyScript::current().calls;
    // One call fetches the name and a second one gets END_OF_RECORD. The script keeps one list per
    // call, here with the code page argument alone.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(std::vector<int32_t>{CPTOKEN_DOS}, calls[0]);
    EXPECT_EQ(std::vector<int32_t>{CPTOKEN_DOS}, calls[1]);
    finish();
}

// Names are converted in place from 1252 into the code page each FieldInfo
// asks for, and the resolved code page is written back.
struct ConversionCase {
    const char* name;
    int16_t wCodePage;
    // The bytes expected both in the file and in szName after the call.
    std::string written;
    int16_t wResolved;
};

// The literal is split because a hex escape takes in every hex digit that follows: the e after
// \xDF would become part of the number.
const std::string kName1252 = "Stra\xDF"
                              "e M\xFCller";

const ConversionCase kConversions[] = {
    {"DosToken", CPTOKEN_DOS,
     "Stra\xE1"
     "e M\x81ller",
     850},
    {"Dos850", 850,
     "Stra\xE1"
     "e M\x81ller",
     850},
    {"WindowsToken", CPTOKEN_WINDOWS, kName1252, 1252},
    {"Windows1252", 1252, kName1252, 1252},
    {"SameAsSource", CPTOKEN_SAME, kName1252, 1252},
    // 65001 does not fit 16 signed bits: no code page, a 7-bit copy.
    {"NumberAbove32767", static_cast<int16_t>(65001), "Stra%e M%ller", 1},
};

// Parameterized test names contain slashes, which SetUp turns into underscores when it builds the
// path, so each case still writes a file of its own in the working directory.
class WriterHeaderConversion : public WriterTest,
                               public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(WriterHeaderConversion, ConvertsTheNameInPlace) {
    const ConversionCase& c = GetParam();
    begin(FAE_FORMAT_TSVD);
    std::vector<FieldInfo> infos = {hostFieldInfo(1, kName1252, c.wCodePage)};
    EXPECT_EQ(0, putNames(infos));
    finish();
    // The blank inside the name forces no quotes in tab mode, so the row is just the converted
    // name and the line end.
    EXPECT_EQ(escaped(c.written + "\r\n"), escaped(contents()));
    EXPECT_EQ(escaped(c.written), escaped(infos[0].szName));
    EXPECT_EQ(c.wResolved, infos[0].wCodePage);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterHeaderConversion, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterHeader, WithoutTheNamesFlagNothingIsWrittenOrAsked) {
    begin(FAE_FORMAT_CSVD);
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "a")};
    EXPECT_EQ(0, putNames(infos, 0));
    // With the flag at 0 the call succeeds without asking the supplier, which is why the name and
    // its code page token below are unchanged.
    EXPECT_TRUE(SupplyScript::current().calls.empty());
    EXPECT_STREQ("a", infos[0].szName);
    EXPECT_EQ(CPTOKEN_DOS, infos[0].wCodePage);
    finish();
    EXPECT_EQ("", contents());
}

TEST_F(WriterHeader, WithoutASupplierNothingIsWritten) {
    begin(FAE_FORMAT_CSVD);
    MapInfo map{};
    map.wNamesInFirstRow = 1;
    // Called directly, since putNames would always pass the scripted supplier.
    EXPECT_EQ(0, api.putMapInfo(&inst, nullptr, &map));
    finish();
    EXPECT_EQ("", contents());
}

// An empty list leaves only END_OF_RECORD in the script. No line end is written for such a row, so
// the record becomes the first line of the file.
TEST_F(WriterHeader, EndOfRecordAtOnceWritesNothing) {
    begin(FAE_FORMAT_CSVD);
    std::vector<FieldInfo> none;
    EXPECT_EQ(0, putNames(none));
    record({{1, "x"}});
    finish();
    EXPECT_EQ("\"x\"\r\n", contents());
}

TEST_F(WriterHeader, AnotherResultEndsTheRowWithoutALineEnd) {
    begin(FAE_FORMAT_CSVD);
    FieldInfo a = hostFieldInfo(1, "a"), b = hostFieldInfo(2, "b"), c = hostFieldInfo(3, "c");
    // Set by hand because putNames answers 0 for each name. SetUp has just reset the script, so it
    // starts at the first step.
    SupplyScript::current().infoSteps = {{0, &a}, {0, &b}, {7, &c}};
    MapInfo map{};
    map.wNamesInFirstRow = 1;
    EXPECT_EQ(0, api.putMapInfo(&inst, scriptedSupplyFieldInfo, &map));
    // The name offered with 7 is neither written nor converted.
    EXPECT_EQ(CPTOKEN_DOS, c.wCodePage);
    record({{1, "x"}});
    finish();
    // The row stops after "b" with no CR LF, so the record's "x" follows directly on the same
    // line. The call itself still answers 0.
    EXPECT_EQ("\"a\",\"b\"\"x\"\r\n", contents());
}

TEST_F(WriterHeader, ZeroWithoutAFieldInfoEndsTheRow) {
    begin(FAE_FORMAT_TSVD);
    FieldInfo a = hostFieldInfo(1, "a");
    // The null step leaves the engine's pointer as it was. The row ends there, so the second step
    // with a real name is never asked for and the call count stays at 1.
    SupplyScript::current().infoSteps = {{0, nullptr}, {0, &a}};
    MapInfo map{};
    map.wNamesInFirstRow = 1;
    EXPECT_EQ(0, api.putMapInfo(&inst, scriptedSupplyFieldInfo, &map));
    EXPECT_EQ(1u, SupplyScript::current().calls.size());
    finish();
    EXPECT_EQ("", contents());
}

// A host record followed by bytes that must stay untouched and unread.
struct GuardedInfo {
    FieldInfo info;
    // Lies directly behind info, so a write past the end of the record would change these bytes.
    char abAfter[16];
};

// Names that grow when converted: 1252's degree sign 0xB0 becomes the two
// bytes 0x81 0x8B of code page 932. The name gets the room of szName, 127
// bytes and its zero; a longer result is cut before the first character
// that does not fit whole.
struct GrowingCase {
    const char* name;
    std::string source;
    std::string converted;
};

std::string repeated(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// A row can fill szName or stop one byte short: 1 + 63 * 2 is 127 bytes, but 63 pairs alone make
// 126 and 120 + 3 * 2 also makes 126. In the last two the one byte left cannot hold half a pair.
const GrowingCase kGrowing[] = {
    {"GrowsInside",
     "a\xB0"
     "b",
     "a\x81\x8B"
     "b"},
    {"GrowsAtTheEnd", "Grad\xB0", "Grad\x81\x8B"},
    {"FillsTheRoomExactly", "x" + repeated("\xB0", 126), "x" + repeated("\x81\x8B", 63)},
    {"CutBeforeACharacterThatWouldNotFit", repeated("\xB0", 127), repeated("\x81\x8B", 63)},
    {"CutAfterPlainLetters", std::string(120, 'a') + repeated("\xB0", 7),
     std::string(120, 'a') + repeated("\x81\x8B", 3)},
};

class WriterHeaderGrowing : public WriterTest, public ::testing::WithParamInterface<GrowingCase> {};

TEST_P(WriterHeaderGrowing, ConvertsWithTheRoomOfTheField) {
    const GrowingCase& c = GetParam();
    begin(FAE_FORMAT_TSVD);
    GuardedInfo g[2] = {};
    g[0].info = hostFieldInfo(1, c.source, 932);
    g[1].info = hostFieldInfo(2, "z", 932);
    for (GuardedInfo& x : g)
        std::memset(x.abAfter, 'Z', sizeof x.abAfter);
    // putNames takes plain FieldInfo elements with no guard bytes behind them, so the script
    // points into g itself. The second name, z, shows that the next column is still written
    // correctly after a cut.
    SupplyScript::current().infoSteps = {
        {0, &g[0].info}, {0, &g[1].info}, {END_OF_RECORD, nullptr}};
    MapInfo map{};
    map.wNamesInFirstRow = 1;
    EXPECT_EQ(0, api.putMapInfo(&inst, scriptedSupplyFieldInfo, &map));
    finish();
    EXPECT_EQ(escaped(c.converted + "\tz\r\n"), escaped(contents()));
    EXPECT_EQ(escaped(c.converted), escaped(g[0].info.szName));
    EXPECT_EQ(932, g[0].info.wCodePage);
    // The length is given because the guard bytes have no zero at their end.
    EXPECT_EQ(std::string(sizeof g[0].abAfter, 'Z'),
              std::string(g[0].abAfter, sizeof g[0].abAfter));
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterHeaderGrowing, ::testing::ValuesIn(kGrowing),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterHeader, AnUnterminatedNameStaysInsideItsField) {
    for (int16_t wCodePage : {CPTOKEN_DOS, CPTOKEN_WINDOWS}) {
        SCOPED_TRACE(wCodePage);
        begin(FAE_FORMAT_TSVD);
        GuardedInfo g{};
        g.info.wFieldNum = 1;
        g.info.wCodePage = wCodePage;
        // Fills szName to its last byte. hostFieldInfo cannot build this, as it copies one byte
        // less than the field holds into a zeroed record.
        std::memset(g.info.szName, 'n', sizeof g.info.szName);
        std::memset(g.abAfter, 'Z', sizeof g.abAfter);
        // The first pass has used up both steps; without the reset uNext would stay at 2 and the
        // second pass would get END_OF_RECORD at once.
        SupplyScript::current().reset();
        SupplyScript::current().infoSteps = {{0, &g.info}, {END_OF_RECORD, nullptr}};
        MapInfo map{};
        map.wNamesInFirstRow = 1;
        EXPECT_EQ(0, api.putMapInfo(&inst, scriptedSupplyFieldInfo, &map));
        finish();
        // The name is cut to the 127 bytes that leave room for its zero.
        EXPECT_EQ(std::string(127, 'n') + "\r\n", contents());
        EXPECT_EQ(std::string(sizeof g.abAfter, 'Z'), std::string(g.abAfter, sizeof g.abAfter));
        // The second pass calls initialize again and starts, like the first, from a zeroed
        // instance.
        inst = FaeInstance{};
    }
}

TEST_F(WriterHeader, ANameFillingItsFieldIsWrittenWhole) {
    begin(FAE_FORMAT_CSVD);
    // In code page 850 the letter 0xE4 becomes the single byte 0x84, so the result is again 100 +
    // 1 + 26 = 127 bytes and nothing is cut.
    const std::string name = std::string(100, 'a') + "\xE4" + std::string(26, 'b'); // 127 bytes
    std::vector<FieldInfo> infos = {hostFieldInfo(1, name)};
    EXPECT_EQ(0, putNames(infos));
    finish();
    EXPECT_EQ(escaped("\"" + std::string(100, 'a') + "\x84" + std::string(26, 'b') + "\"\r\n"),
              escaped(contents()));
}

TEST_F(WriterHeader, AReadingContextKeepsTheMapButWritesNothing) {
    {
        // Binary mode keeps each CR LF as given, which the comparison at the end relies on.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fputs("h1,h2\r\nv1,v2\r\n", f);
        std::fclose(f);
    }
    // begin() would open for writing, so this test initializes the context itself.
    ASSERT_EQ(0, api.initialize(&inst, &fileSpec, 0, FAE_DIRECTION_READ));
    std::vector<FieldInfo> infos = {hostFieldInfo(1, "a")};
    // The MapInfo inside putNames is gone once it returns, so the record read below depends on
    // what the engine kept of it.
    EXPECT_EQ(0, putNames(infos));
    EXPECT_TRUE(SupplyScript::current().calls.empty());

    // The copy's names flag makes the first record the second row.
    ASSERT_EQ(0, api.openFile(&inst, &fileSpec, 0));
    receivedTexts().clear();
    RecordRequest req{};
    req.lpfnReceiveField = receiveText;
    req.wMode = FAE_MODE_FIRST;
    EXPECT_EQ(0, api.getRecord(&inst, &req));
    EXPECT_EQ((std::vector<std::string>{"v1", "v2"}), receivedTexts());
    finish();
    EXPECT_EQ("h1,h2\r\nv1,v2\r\n", contents());
}

TEST_F(WriterHeader, WithoutAContextOrMapAnswersParamErr) {
    MapInfo map{};
    map.wNamesInFirstRow = 1;
    // No initialize has run yet, so inst has no context; the second call has one but gets a null
    // map. The script's call list covers both, and neither asks the supplier.
    EXPECT_EQ(paramErr, api.putMapInfo(&inst, scriptedSupplyFieldInfo, &map));
    begin(FAE_FORMAT_CSVD);
    EXPECT_EQ(paramErr, api.putMapInfo(&inst, scriptedSupplyFieldInfo, nullptr));
    EXPECT_TRUE(SupplyScript::current().calls.empty());
    finish();
    EXPECT_EQ("", contents());
}

} // namespace
