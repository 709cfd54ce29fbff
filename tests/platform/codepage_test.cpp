// Code pages: what GetCPInfo tells and the conversions through UTF-16.
#include "platform_test_support.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts in two passes: a call without a destination gives the size, and the second call must
// return that same count. Empty or refused input gives 0 both times, which passes the check and
// yields an empty string, so a caller sees a failure in the text it compares. The vector keeps at
// least one element so that data() has storage behind it.
std::u16string toWide(UINT cp, const std::string& s, DWORD flags = 0) {
    const int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::vector<WCHAR> w(static_cast<size_t>(n > 0 ? n : 1));
    const int m = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), w.data(), n);
    EXPECT_EQ(m, n);
    return std::u16string(w.begin(), w.begin() + (m > 0 ? m : 0));
}

// The reverse of toWide, with the same two passes. Both calls get lpUsedDefault, so the caller
// reads what the second one left there. For CP_UTF8 leave both optional arguments null, since
// Windows refuses them with that page.
std::string fromWide(UINT cp, const std::u16string& w, BOOL* lpUsedDefault = nullptr,
                     const char* lpDefault = nullptr) {
    const auto* src = reinterpret_cast<const WCHAR*>(w.data());
    const int len = static_cast<int>(w.size());
    const int n = WideCharToMultiByte(cp, 0, src, len, nullptr, 0, lpDefault, lpUsedDefault);
    std::string s(static_cast<size_t>(n > 0 ? n : 1), '\0');
    const int m = WideCharToMultiByte(cp, 0, src, len, s.data(), n, lpDefault, lpUsedDefault);
    EXPECT_EQ(m, n);
    // Drops the spare byte that an empty result was given above.
    s.resize(static_cast<size_t>(m > 0 ? m : 0));
    return s;
}

// From the Windows code page to the DOS one, as the engine converts names.
std::string winToDos(const std::string& s) {
    // Both pages are named by number, so the result does not depend on the code pages of the
    // process.
    return fromWide(850, toWide(1252, s));
}

} // namespace

TEST(CodePages, InfoOfKnownPages) {
    // leadRanges holds pairs of first and last lead byte. Page 932 has two, 0x81 to 0x9F and 0xE0
    // to 0xFC; an empty list means no lead bytes, which also holds for UTF-8 although its
    // characters take up to 4 bytes.
    struct Case {
        UINT cp;
        UINT uMaxCharSize;
        std::vector<BYTE> leadRanges;
    };
    const Case cases[] = {
        {850, 1, {}},           {1252, 1, {}},
        {437, 1, {}},           {932, 2, {0x81, 0x9F, 0xE0, 0xFC}},
        {936, 2, {0x81, 0xFE}}, {949, 2, {0x81, 0xFE}},
        {950, 2, {0x81, 0xFE}}, {CP_UTF8, 4, {}},
    };
    for (const Case& c : cases) {
        CPINFO info;
        // Filled with a value other than zero, so that a field the call leaves unwritten shows up,
        // above all the zeros expected after the lead ranges.
        std::memset(&info, 0xCC, sizeof info);
        ASSERT_TRUE(GetCPInfo(c.cp, &info)) << c.cp;
        EXPECT_EQ(info.MaxCharSize, c.uMaxCharSize) << c.cp;
        EXPECT_EQ(info.DefaultChar[0], '?') << c.cp;
        EXPECT_EQ(info.DefaultChar[1], 0) << c.cp;
        std::vector<BYTE> lead(c.leadRanges);
        // Padding with zeros compares the whole array: for 932, four range bytes and then zeros to
        // the end.
        lead.resize(MAX_LEADBYTES, 0);
        EXPECT_EQ(std::vector<BYTE>(info.LeadByte, info.LeadByte + MAX_LEADBYTES), lead) << c.cp;
    }
}

TEST(CodePages, UnknownPagesAreRefused) {
    // 1200 is the Windows number for UTF-16, which is no byte-oriented page and so is refused like
    // an unassigned number.
    for (UINT cp : {12345u, 1200u, 99u}) {
        CPINFO info;
        // Cleared before each call, so that the error code of an earlier call cannot satisfy the
        // next check.
        SetLastError(0);
        EXPECT_FALSE(GetCPInfo(cp, &info)) << cp;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << cp;
        WCHAR w[4];
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(cp, 0, "a", 1, w, 4), 0) << cp;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << cp;
        char b[4];
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(cp, 0, w, 1, b, 4, nullptr, nullptr), 0) << cp;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << cp;
    }
}

TEST(CodePages, WindowsToDos) {
    struct Case {
        const char* lpszWin;
        const char* lpszDos;
    };
    // Sharp s, for example, goes from 0xDF through U+00DF to 0xE1. "Gr\xF6\xDF" and "e" are
    // separate literals because a hex escape takes in every hex digit that follows, and e is one.
    const Case cases[] = {
        {"Name", "Name"},
        {"\xDF", "\xE1"}, // sharp s
        {"\xFC", "\x81"}, // u with diaeresis
        {"Gr\xF6\xDF"
         "e",
         "Gr\x94\xE1"
         "e"},                            // o with diaeresis, sharp s
        {"\xC4\xD6\xDC", "\x8E\x99\x9A"}, // capital A, O, U with diaeresis
        {"\xE9\xE8", "\x82\x8A"},         // e acute, e grave
    };
    for (const Case& c : cases)
        EXPECT_EQ(winToDos(c.lpszWin), c.lpszDos) << c.lpszWin;
}

TEST(CodePages, CharactersAndBytesOfSingleBytePages) {
    // The same byte range means different things in the two pages: 0x80 is the euro sign in 1252,
    // and 0x81 is u with diaeresis in 850 but undefined in 1252.
    EXPECT_EQ(toWide(1252, "\x80"), u"\u20AC");
    EXPECT_EQ(toWide(850, "\x81"), u"\u00FC");
    // 1252's undefined bytes stand for the control characters of their value
    // and come back unchanged.
    const std::string holes = "\x81\x8D\x8F\x90\x9D";
    EXPECT_EQ(toWide(1252, holes), u"\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(fromWide(1252, toWide(1252, holes)), holes);
}

TEST(CodePages, MissingCharactersBecomeTheDefault) {
    // The flag is set to the opposite of the expected value before the calls that check it, so the
    // conversion must write both TRUE and FALSE itself.
    BOOL used = FALSE;
    EXPECT_EQ(fromWide(1252, u"a\u4E00b", &used), "a?b");
    EXPECT_TRUE(used);
    used = TRUE;
    EXPECT_EQ(fromWide(1252, u"ab", &used), "ab");
    EXPECT_FALSE(used);
    used = FALSE;
    EXPECT_EQ(fromWide(850, u"x\u4E00", &used, "#"), "x#");
    EXPECT_TRUE(used);
    // Page 932 has double-byte characters, but no Thai ones; the single unit becomes one '?' and
    // not two.
    used = FALSE;
    EXPECT_EQ(fromWide(932, u"\u0E01", &used), "?");
    EXPECT_TRUE(used);
    // A character beyond the BMP is two UTF-16 units, each replaced.
    EXPECT_EQ(fromWide(1252, u"\U0001F600x", &used), "??x");
    EXPECT_EQ(fromWide(932, u"\U0001F600x", &used), "??x");
}

TEST(CodePages, SizesAndShortBuffers) {
    WCHAR w[8];
    // A count of -1 takes the zero along.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    ASSERT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 8), 4);
    EXPECT_EQ(w[3], 0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
    SetLastError(0);
    // Three characters do not fit in two, and the call fails instead of returning a shortened
    // count.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, w, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    const WCHAR src[] = {u'a', 0x3042, u'b', 0};
    char b[8];
    // One byte for a, two for U+3042, one for b and one for the zero make 5.
    EXPECT_EQ(WideCharToMultiByte(932, 0, src, -1, nullptr, 0, nullptr, nullptr), 5);
    ASSERT_EQ(WideCharToMultiByte(932, 0, src, -1, b, 8, nullptr, nullptr), 5);
    // The explicit length keeps the final zero in the expected string; without it the constructor
    // would stop there and give 4 bytes.
    EXPECT_EQ(std::string(b, 5), std::string("a\x82\xA0"
                                             "b",
                                             5));
    SetLastError(0);
    // The first two characters alone need 3 bytes, so a room of 2 is too small.
    EXPECT_EQ(WideCharToMultiByte(932, 0, src, 3, b, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    SetLastError(0);
    // A room of 0 asks for the size even when a buffer is passed, so this succeeds with 1.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, src, 1, b, 0, nullptr, nullptr), 1);

    // Empty or missing texts are no texts.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, w, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 3, w, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A destination too small for the whole text fails, holding only whole
// characters: a double-byte character that does not fit leaves no byte.
TEST(CodePages, ShortBufferNeverTakesHalfACharacter) {
    const WCHAR src[] = {u'a', 0x3042, u'b', 0x65E5};
    struct Case {
        int nRoom;
        std::string written; // what the room holds afterwards
    };
    // The whole text needs 1 + 2 + 1 + 2 = 6 bytes, so each room here is too small. With room 2, a
    // fills one byte and U+3042 needs two, so the second stays '#'. With room 5, four bytes are
    // used and U+65E5 does not fit in the last.
    const Case cases[] = {
        {1, "a"},
        {2, "a#"},
        {3, "a\x82\xA0"},
        {5, "a\x82\xA0"
            "b#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nRoom);
        char b[8];
        // The '#' filling marks bytes the conversion did not touch, both inside the room and just
        // behind it.
        std::memset(b, '#', sizeof b);
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(932, 0, src, 4, b, c.nRoom, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(std::string(b, c.written.size()), c.written);
        EXPECT_EQ(b[c.nRoom], '#') << "nothing is written past the room";
    }
}

TEST(CodePages, DoubleByteAndUtf8) {
    EXPECT_EQ(toWide(932, "\x82\xA0\x93\xFA"
                          "A"),
              u"\u3042\u65E5A");
    EXPECT_EQ(fromWide(932, u"\u3042\u65E5A"), "\x82\xA0\x93\xFA"
                                               "A");
    EXPECT_EQ(toWide(936, "\xC4\xE3"), u"\u4F60");
    // The last character takes four bytes in UTF-8 and becomes a surrogate pair, two UTF-16 units.
    EXPECT_EQ(toWide(CP_UTF8, "Gr\xC3\xBC\xC3\x9F"
                              "e \xF0\x9F\x98\x80"),
              u"Gr\u00FC\u00DFe \U0001F600");
    EXPECT_EQ(fromWide(CP_UTF8, u"\u00FC\U0001F600"), "\xC3\xBC\xF0\x9F\x98\x80");
    EXPECT_EQ(fromWide(1252, toWide(CP_UTF8, "Gr\xC3\xBC\xC3\x9F"
                                             "e")),
              "Gr\xFC\xDF"
              "e");

    // Invalid UTF-8 is replaced, or refused when the caller asks.
    EXPECT_EQ(toWide(CP_UTF8, "a\xFF"
                              "b"),
              u"a\uFFFDb");
    WCHAR w[8];
    SetLastError(0);
    // The same text that was converted with U+FFFD above now fails as a whole, because of the
    // flag.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                  "a\xFF"
                                  "b",
                                  3, w, 8),
              0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePages, OwnLayerInvalidDoubleByteText) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real platform has its own replacements";
    // A lead byte without its trail byte, or with one that does not fit,
    // becomes '?'; a fitting pair is taken as one character.
    EXPECT_EQ(toWide(932, "a\x82"), u"a?");
    // 0x31, the digit 1, cannot be a trail byte in 932. Just the lead byte is replaced and the
    // digit is read again as a character of its own, so no valid text is lost.
    EXPECT_EQ(toWide(932, "\x82"
                          "1"),
              u"?1");
    WCHAR w[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x82", 2, w, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Unpaired surrogates: the default character, and U+FFFD in UTF-8.
    const WCHAR lone[] = {0xD800, u'x'};
    char b[8];
    BOOL used = FALSE;
    ASSERT_EQ(WideCharToMultiByte(932, 0, lone, 2, b, 8, nullptr, &used), 2);
    EXPECT_EQ(std::string(b, 2), "?x");
    EXPECT_TRUE(used);
    // U+FFFD takes three bytes in UTF-8 and x one, which makes 4. In 932 the same two units gave 2
    // bytes.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, b, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(b, 4), "\xEF\xBF\xBDx");
}

TEST(CodePages, AnsiCodePageCanBeChosenByTests) {
    // This call both finds out whether a choice is possible and makes it; the checks below rely on
    // 932 being in effect.
    if (!platformTestSetAnsiCodePage(932))
        GTEST_SKIP() << "the process cannot choose its ANSI code page";
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(IsDBCSLeadByte(0x81));
    EXPECT_FALSE(IsDBCSLeadByte('A'));
    CPINFO info;
    // CP_ACP has to resolve to the chosen page, hence the character size of 2 from 932.
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_FALSE(platformTestSetAnsiCodePage(12345)) << "only a known page can be chosen";
    // The refused choice must leave the earlier one in effect.
    EXPECT_EQ(GetACP(), 932u);
    ASSERT_TRUE(platformTestSetAnsiCodePage(1252));
    // 0x81 was a lead byte under 932 above, so this shows that the answer follows the change of
    // page.
    EXPECT_FALSE(IsDBCSLeadByte(0x81));
    ASSERT_TRUE(platformTestSetAnsiCodePage(0));
}

// Run with SEPATEXT_TEST_EXPECT_ACP (and _OEMCP) set to the code pages the
// process locale should give.
TEST(Locale, CodePagesFollowTheLocale) {
    const char* acp = std::getenv("SEPATEXT_TEST_EXPECT_ACP");
    if (!acp)
        GTEST_SKIP() << "no expected code page given";
    EXPECT_EQ(GetACP(), std::strtoul(acp, nullptr, 10));
    // The OEM page is compared if its variable is set as well; the ANSI variable alone is enough
    // to run the test.
    if (const char* oem = std::getenv("SEPATEXT_TEST_EXPECT_OEMCP")) {
        EXPECT_EQ(GetOEMCP(), std::strtoul(oem, nullptr, 10));
    }
    CPINFO info;
    // Whatever pages the locale gives, they must be ones that GetCPInfo knows.
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    ASSERT_TRUE(GetCPInfo(CP_OEMCP, &info));
}
