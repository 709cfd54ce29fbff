// The assertion dialogs: text, title, flags and what each answer does.
#include "lib/ktutil/ktassert.h"
#include "lib/ktutil/ktmemw32.h"
#include "support_fixture.h"

#include <cstdlib>

namespace {

// Raises assertions directly or through memory calls on a null handle, and examines the box that
// DialogCapture records in place of a real one. answerWith chooses the button that the following
// boxes return, so it has to come before the assertion. Ignore and Retry let the call go on, and
// Abort ends the process, which is why that case runs in a death test. The flags are held as a
// number here and compared with the named Windows constants once.
constexpr UINT ASSERT_FLAGS = 0x10012;

TEST_F(SupportTest, AssertDialogTextTitleAndFlags) {
    EXPECT_EQ(memlock(nullptr), nullptr);
    // memlock on null raises a second box after this one, so the count is a minimum and only the
    // first is examined.
    ASSERT_GE(dialogs.boxes().size(), 1u);
    const CapturedDialog& box = dialogs.boxes()[0];
    EXPECT_EQ(box.text, "Expression  < h != NULL >  is FALSE\r\rin File:  LIB\\KTUTIL\\ktmemw32\r@ "
                        "Line:  62\r\rRetry breaks to the Debugger");
    EXPECT_EQ(box.caption, "Corvane KT ASSERT:");
    EXPECT_EQ(box.uType, ASSERT_FLAGS);
    EXPECT_EQ(box.uType, UINT(MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SETFOREGROUND));
}

TEST_F(SupportTest, AssertMessageIsCutAfter255Characters) {
    std::string message;
    // The running alphabet makes a cut one character off, or a shifted copy, visible in the
    // comparison.
    for (int i = 0; i < 300; ++i)
        message += static_cast<char>('a' + i % 26);
    assertFailed("x > 0", message.c_str(), "LIB\\KTIO\\fsread", -7);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    // The limit applies to the message alone: its first 255 characters, two carriage returns, then
    // the usual text in full.
    EXPECT_EQ(dialogs.boxes()[0].text,
              message.substr(0, 255) + "\r\r" +
                  DialogCapture::expected("x > 0", "LIB\\KTIO\\fsread", -7));

    dialogs.clear();
    assertFailed("e", "short", "p", 1);
    EXPECT_EQ(dialogs.boxes()[0].text, "short\r\r" + DialogCapture::expected("e", "p", 1));
}

TEST_F(SupportTest, AssertErrorCodeDialog) {
    assertErrorCode("lErr", -108, "LIB\\KTSYNC\\jumperrs", 200);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text,
              "Error Code:  lErr = -108\r\rin File:  LIB\\KTSYNC\\jumperrs\r@ "
              "Line:  200\r\rRetry breaks to the Debugger");
    EXPECT_EQ(dialogs.boxes()[0].caption, "Corvane KT ASSERT ERROR CODE:");
    EXPECT_EQ(dialogs.boxes()[0].uType, ASSERT_FLAGS);
}

// The formatted line is bounded by the platform's 1024 bytes, whatever
// the length of the texts it is made of.
TEST_F(SupportTest, AssertTextStaysWithinItsBuffer) {
    const std::string huge(5000, 'x');
    assertFailed(huge.c_str(), huge.c_str(), huge.c_str(), 1);
    assertErrorCode(huge.c_str(), 1, huge.c_str(), 1);
    ASSERT_EQ(dialogs.boxes().size(), 2u);
    EXPECT_EQ(dialogs.boxes()[0].text.compare(0, 257, huge.substr(0, 255) + "\r\r"), 0);
    // The message part and its two separators come on top of the formatted part, which holds at
    // most 1023 characters and the terminator: 1280 in all.
    EXPECT_LE(dialogs.boxes()[0].text.size(), 255u + 2u + 1023u);
    EXPECT_GE(dialogs.boxes()[0].text.size(), 255u + 2u + 14u);
    // This form has no message in front, so the formatted limit is the whole limit.
    EXPECT_LE(dialogs.boxes()[1].text.size(), 1023u);
}

// Ignore, and answers the box does not offer, go on; the last-error value
// the failed call left survives the box.
TEST_F(SupportTest, AssertGoesOnAndKeepsLastError) {
    for (int answer : {IDIGNORE, IDOK, IDCANCEL, -1, 0}) {
        dialogs.answerWith(answer);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        // A null message is allowed and the assertion still shows its box.
        assertFailed("a", nullptr, "p", 1);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY}) << answer;
    }
    EXPECT_EQ(dialogs.boxes().size(), 5u);
}

TEST_F(SupportTest, AssertRetryBreaksAndGoesOn) {
    // The real platform's DebugBreak stops a process that has no debugger.
    REQUIRE_FAULTS();
    dialogs.answerWith(IDRETRY);
    // Both assertions in memlength are answered Retry, and the function still runs on to its
    // result of 0.
    EXPECT_EQ(memlength(nullptr), 0u);
    EXPECT_EQ(dialogs.boxes().size(), 2u);
}

TEST(AssertDeathTest, AbortEndsTheProcess) {
    // The threadsafe style starts the test program afresh for the child process instead of going
    // on from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // exit(0) is reached only if Abort returned; a death test does not accept exit code 0, so that
    // would fail here. The empty pattern accepts any error output.
    EXPECT_DEATH(
        {
            DialogCapture capture;
            capture.answerWith(IDABORT);
            assertFailed("h != NULL", nullptr, "LIB\\KTUTIL\\ktmemw32", 62);
            std::exit(0);
        },
        "");
}

} // namespace
