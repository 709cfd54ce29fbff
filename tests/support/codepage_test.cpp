// Code-page conversion: tokens, the three ways of converting, cuts and
// failures.
#include "codepage/codepage.h"
#include "support_fixture.h"

#include <cstring>

namespace {

struct Converted {
    int16_t wResult;
    std::string text; // the bytes the result's length covers
    uint32_t lLen;
    int16_t wDstCodePage;
    char after; // the byte behind the result
};

Converted convert(const std::string& src, int16_t wSrc, int16_t wDst, uint32_t lDstSize = 64) {
    std::string dst(static_cast<size_t>(lDstSize) + 1, '#');
    Converted c{};
    c.lLen = lDstSize;
    c.wDstCodePage = wDst;
    c.wResult = convertCodePage(src.data(), static_cast<uint32_t>(src.size()), wSrc, dst.data(),
                                &c.lLen, &c.wDstCodePage);
    c.text = dst.substr(0, c.lLen);
    c.after = c.lLen <= lDstSize ? dst[c.lLen] : '?';
    return c;
}

class CodePageTest : public SupportTest {
  protected:
    void SetUp() override {
        SupportTest::SetUp();
        wLastSrcCodePage = 1252;
        wLastDstCodePage = 1252;
    }
};

TEST_F(CodePageTest, WindowsToDos) {
    const Converted c = convert("Stra\xDF"
                                "e \xFC"
                                "ber",
                                CPTOKEN_WINDOWS, CPTOKEN_DOS);
    EXPECT_EQ(c.wResult, 0);
    EXPECT_EQ(c.text, "Stra\xE1"
                      "e \x81"
                      "ber");
    EXPECT_EQ(c.wDstCodePage, 850);
    EXPECT_EQ(c.after, '#'); // no zero byte behind it
    EXPECT_EQ(wLastSrcCodePage, 1252);
    EXPECT_EQ(wLastDstCodePage, 850);

    const Converted back = convert("\xE1\x81", 850, 1252);
    EXPECT_EQ(back.wResult, 0);
    EXPECT_EQ(back.text, "\xDF\xFC");
}

// How each token resolves, as the source and as the destination.
TEST_F(CodePageTest, TokensResolve) {
    struct Case {
        int16_t wSrc, wDst;
        int16_t wResolvedDst;
        std::string expected; // of "\xFC"
    };
    static const Case cases[] = {
        {CPTOKEN_WINDOWS, CPTOKEN_WINDOWS, 1252, "\xFC"},
        {CPTOKEN_DEFAULT, CPTOKEN_DEFAULT, 1252, "\xFC"},
        {CPTOKEN_DOS, CPTOKEN_SAME, 850, "\xFC"},
        {CPTOKEN_WINDOWS, CPTOKEN_SAME, 1252, "\xFC"},
        {1252, 850, 850, "\x81"},
        {CPTOKEN_DEFAULT, CPTOKEN_DOS, 850, "\x81"},
        // -2 is no code page as a source: the 7-bit copy.
        {CPTOKEN_SAME, 850, 1, "%"},
    };
    for (const Case& c : cases) {
        const Converted got = convert("\xFC", c.wSrc, c.wDst);
        EXPECT_EQ(got.wResult, 0) << c.wSrc << "->" << c.wDst;
        EXPECT_EQ(got.wDstCodePage, c.wResolvedDst) << c.wSrc << "->" << c.wDst;
        EXPECT_EQ(got.text, c.expected) << c.wSrc << "->" << c.wDst;
    }
}

TEST_F(CodePageTest, LastRepeatsThePreviousConversion) {
    convert("x", CPTOKEN_WINDOWS, CPTOKEN_DOS);
    const Converted c = convert("\xFC", CPTOKEN_LAST, CPTOKEN_LAST);
    EXPECT_EQ(c.wDstCodePage, 850);
    EXPECT_EQ(c.text, "\x81");
    EXPECT_EQ(wLastSrcCodePage, 1252);
    EXPECT_EQ(wLastDstCodePage, 850);
}

TEST_F(CodePageTest, EqualCodePagesCopyWithAZero) {
    const Converted c = convert("abc\xFC", CPTOKEN_WINDOWS, CPTOKEN_WINDOWS);
    EXPECT_EQ(c.text, "abc\xFC");
    EXPECT_EQ(c.lLen, 4u);
    EXPECT_EQ(c.after, '\0');
    // Cut to the destination's size, still 0.
    const Converted cut = convert("abcdefghij", 850, CPTOKEN_DOS, 4);
    EXPECT_EQ(cut.wResult, 0);
    EXPECT_EQ(cut.text, "abcd");
    EXPECT_EQ(cut.after, '\0');
}

TEST_F(CodePageTest, EqualCodePagesCopyAtMost0x3FFFE) {
    const std::string src(0x40010, 'q');
    const Converted c = convert(src, 1252, 1252, 0x40008);
    EXPECT_EQ(c.wResult, 0);
    EXPECT_EQ(c.lLen, 0x3FFFEu);
    EXPECT_EQ(c.text, src.substr(0, 0x3FFFE));
    EXPECT_EQ(c.after, '\0');
}

// A code page the platform does not know: 65001 does not fit a signed
// 16-bit value and wraps to a negative one.
TEST_F(CodePageTest, UnknownCodePageMakesASevenBitCopy) {
    const Converted c = convert("A\x80z\xFF~", CPTOKEN_WINDOWS, static_cast<int16_t>(65001));
    EXPECT_EQ(c.wResult, 0);
    EXPECT_EQ(c.text, "A%z%~");
    EXPECT_EQ(c.wDstCodePage, 1);
    EXPECT_EQ(c.after, '#');
    EXPECT_EQ(wLastDstCodePage, static_cast<int16_t>(65001));
    const Converted cut = convert("\xE4\xF6\xFC"
                                  "abc",
                                  -300, 1252, 4);
    EXPECT_EQ(cut.wResult, 0);
    EXPECT_EQ(cut.text, "%%%a");
    EXPECT_EQ(cut.after, '#');
    EXPECT_FALSE(isValidCodePage(static_cast<int16_t>(65001)));
    EXPECT_TRUE(isValidCodePage(850));
}

TEST_F(CodePageTest, DestinationTooSmall) {
    for (uint32_t size : {0u, 1u, 2u}) {
        const Converted c = convert("\xFC\xFC\xFC", CPTOKEN_WINDOWS, CPTOKEN_DOS, size);
        EXPECT_EQ(c.wResult, BUFFER_TOO_SMALL) << size;
        EXPECT_EQ(c.lLen, 0u);
        // The code pages are taken before the conversion fails.
        EXPECT_EQ(wLastSrcCodePage, 1252);
        EXPECT_EQ(wLastDstCodePage, 850);
        EXPECT_EQ(c.wDstCodePage, 850);
    }
    // With no room at all, nothing is written either.
    std::string dst(4, '#');
    uint32_t len = 0;
    int16_t cp = 850;
    EXPECT_EQ(convertCodePage("abc", 3, 1252, dst.data(), &len, &cp), BUFFER_TOO_SMALL);
    EXPECT_EQ(dst, "####");
    const Converted fits = convert("\xFC\xFC\xFC", CPTOKEN_WINDOWS, CPTOKEN_DOS, 3);
    EXPECT_EQ(fits.wResult, 0);
    EXPECT_EQ(fits.text, "\x81\x81\x81");
}

TEST_F(CodePageTest, EmptyTextConvertsToEmpty) {
    const Converted c = convert("", CPTOKEN_WINDOWS, CPTOKEN_DOS);
    EXPECT_EQ(c.wResult, 0);
    EXPECT_EQ(c.lLen, 0u);
    EXPECT_EQ(c.wDstCodePage, 850);
}

// The work buffer stays from one conversion to the next.
TEST_F(CodePageTest, WorkBufferIsKept) {
    convert(std::string(60, 'a'), 1252, 850);
    const MemHandle h = convBuf.hBlock;
    const uint32_t cap = convBuf.lCapacity;
    ASSERT_NE(h, nullptr);
    EXPECT_GE(cap, 2u * 60 + 256);
    for (int i = 0; i < 5; ++i)
        convert(std::string(50 + i, 'b'), 1252, 850);
    EXPECT_EQ(convBuf.hBlock, h);
    EXPECT_EQ(convBuf.lCapacity, cap);
    const std::string longer(5000, 'c');
    const Converted c = convert(longer, 1252, 850, 6000);
    EXPECT_EQ(c.text, longer);
    EXPECT_GE(convBuf.lCapacity, 2u * 5000 + 256);
}

// No work buffer: the conversion fails rather than write through a null
// address, with the memory failure (not a conversion failure).
TEST_F(CodePageTest, NoWorkBuffer) {
    REQUIRE_FAULTS();
    gbrelease(&convBuf);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_ALLOC, 1, ERROR_NOT_ENOUGH_MEMORY));
    Converted c = convert("\xFC", 1252, 850);
    EXPECT_EQ(c.wResult, memFullErr);
    EXPECT_EQ(c.lLen, 0u);
    EXPECT_EQ(convBuf.hBlock, nullptr);

    convert("x", 1252, 850);
    ASSERT_NE(convBuf.hBlock, nullptr);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_REALLOC, 1, ERROR_NOT_ENOUGH_MEMORY));
    c = convert(std::string(9000, 'x'), 1252, 850, 9000);
    EXPECT_EQ(c.wResult, memFullErr);
    EXPECT_EQ(c.lLen, 0u);
    // The next conversion makes a new one.
    c = convert("\xFC", 1252, 850);
    EXPECT_EQ(c.wResult, 0);
    EXPECT_EQ(c.text, "\x81");
}

} // namespace
