// Without the host library in reach: every report is lost behind the
// library's dialog, and a failing check still returns to the guard with
// its status.
#include "lib/ktio/fsfile.h"
#include "lib/ktsync/checkfile.h"
#include "lib/ktsync/jumperrs.h"
#include "tests/support/dialogs.h"

#include <gtest/gtest.h>

namespace {

// Compared whole, so the carriage returns and spacing count too. The file and line in it, jumperrs
// and 68, are a fixed part of the text: the tests pass "delimfae" with other line numbers and
// still expect this same string.
const std::string MISSING_HOST_TEXT =
    "Can not file ConvHost Error Control entry point (from JumpErrs)\r\r"
    "Expression  < 0 >  is FALSE\r\rin File:  LIB\\KTSYNC\\jumperrs\r@ Line:  68\r\r"
    "Retry breaks to the Debugger";

class NoHostTest : public ::testing::Test {
  protected:
    // Checks the precondition of the fixture. If the library did load, reports could reach it and
    // the dialogs expected below would not be a fair test, so the fatal assertion keeps the test
    // body from running.
    void SetUp() override {
        const HMODULE hHost = LoadLibraryA(FAE_HOST_LIBRARY);
        ASSERT_EQ(hHost, nullptr) << "a host library is in reach of this program";
    }
    DialogCapture dialogs;
    KtJumpBuf guard{};
};

TEST_F(NoHostTest, MemoryCheckShowsTheDialogAndStillUnwinds) {
    const MemHandle h = memnew(8);
    // Set after memnew, so that nothing memnew does to the last error can replace the value the
    // check is to meet.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(h, &guard, "delimfae", 562); }), memFullErr);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text, MISSING_HOST_TEXT);
    EXPECT_EQ(dialogs.boxes()[0].caption, "Corvane KT ASSERT:");
    EXPECT_EQ(dialogs.boxes()[0].uType, UINT{0x10012});
    memfree(h);
}

TEST_F(NoHostTest, FileCheckStillUnwindsWithItsStatus) {
    const MemHandle h = fsnew("no such folder/missing.csv", 0, 0, 0, 1001);
    ASSERT_EQ(fsopen(h, FS_MODE_READ), fnfErr);
    dialogs.answerWith(IDIGNORE);
    // The dialog is answered with Ignore, yet the check must still leave through the guard with
    // fnfErr, the status that fsopen gave above.
    EXPECT_EQ(unwindStatus([&] { checkFileStatus(h, &guard, "delimfae", 576); }), fnfErr);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text, MISSING_HOST_TEXT);
    fsdispose(h);
}

TEST_F(NoHostTest, ReportWithoutJumpReturns) {
    reportFileError(NOT_RECOGNIZED, "x.csv", "delimfae", 679);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text, MISSING_HOST_TEXT);
    // Status 0 reports nothing, so no dialog either.
    reportFileError(0, "x.csv", "delimfae", 679);
    // The captured boxes add up over a test, so a count still at 1 proves that the second call
    // showed none.
    EXPECT_EQ(dialogs.boxes().size(), 1u);
}

} // namespace
