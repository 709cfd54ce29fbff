// Reports to the host's handler, the memory check and the return to the
// guard.
#include "lib/ktsync/jumperrs.h"
#include "support_fixture.h"

#include <cstring>

namespace {

// Runs the reporting functions and compares what reached the host with an expected record. Calls
// that may jump back to the guard run inside unwindStatus, which gives the status the jump
// carried, or 0 when the call simply returned. The reports then come from reports() and the
// assertion boxes from dialogs, both emptied for each test by the fixture. The Windows last-error
// value is an input to many of these calls, so tests set it just before the call that reads it.
const std::string JUMP_PATH = "LIB\\KTSYNC\\jumperrs";

// Filled by position in braces, so the order of the fields matters to every use below. Fields with
// the same value in all these reports, such as the tag and the source file, are checked in
// expectReport instead.
struct Expected {
    int32_t lStatus;
    int32_t lReportClass;
    int32_t lKind;
    uint32_t lSysError;
    const char* lpszFileName; // null: none
    int32_t lExtra1;
    int32_t lExtra2;
    int32_t lSourceLine;
};

// Callers must pass "delimfae" as the module name, since that name is compared as a constant. A
// missing file name is checked through bHadFileName, and the text is compared only when one is
// expected.
void expectReport(const RecordedReport& got, const Expected& e, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.report.lReportTag, 1);
    EXPECT_EQ(got.report.lStatus, e.lStatus);
    EXPECT_EQ(got.report.lReportClass, e.lReportClass);
    EXPECT_EQ(got.report.lKind, e.lKind);
    EXPECT_EQ(got.report.lSysError, e.lSysError);
    EXPECT_EQ(got.report.lReserved20, 0);
    EXPECT_EQ(got.bHadFileName, e.lpszFileName != nullptr);
    if (e.lpszFileName) {
        EXPECT_STREQ(got.szFileName, e.lpszFileName);
    }
    EXPECT_EQ(got.report.lExtra1, e.lExtra1);
    EXPECT_EQ(got.report.lExtra2, e.lExtra2);
    EXPECT_STREQ(got.szSourceFile, "delimfae");
    EXPECT_EQ(got.report.lSourceLine, e.lSourceLine);
    EXPECT_EQ(got.report.lReserved44, 0);
}

TEST_F(SupportTest, InitErrorReportFillsTheFixedFields) {
    static const char module[] = "delimfae";
    ErrorReport r;
    // The 0xAA filling makes a field that initErrorReport forgets to write show up as a wrong
    // word; zeroed memory would hide it.
    std::memset(&r, 0xAA, sizeof r);
    initErrorReport(&r, 2, -108, module, -3);
    // Word 9 is the module name's address.
    const int32_t expected[12] = {1, -108, 2, 2, 0, 0, 0, 0, 0, 0, -3, 0};
    int32_t words[12];
    // Word i lies at byte 4 * i: the status -108 is word 1 at byte 4, the line -3 is word 10 at
    // byte 40. The module name's pointer takes word 9 alone, so this picture holds only with
    // four-byte pointers.
    std::memcpy(words, &r, sizeof words);
    for (int i = 0; i < 12; ++i) {
        if (i != 9) {
            EXPECT_EQ(words[i], expected[i]) << "word " << i;
        }
    }
    EXPECT_EQ(r.lpszSourceFile, module);
}

TEST_F(SupportTest, MemoryCheckPassesAGoodHandle) {
    const MemHandle h = memnew(4);
    // The check also looks at the last error, which a successful memnew has left at 0.
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(h, &guard, "delimfae", 10); }), 0);
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(dialogs.boxes().empty());
    memfree(h);
}

// A handle is not enough: a nonzero last error counts as the failure.
TEST_F(SupportTest, MemoryCheckCountsTheLastError) {
    const MemHandle h = memnew(4);
    struct Case {
        DWORD dwError;
        int32_t lStatus;
    };
    // Error 8 becomes memFullErr, while 80 has no result code of its own and arrives as 80. The
    // report still carries the unmapped error in lSysError.
    for (const Case c : {Case{ERROR_NOT_ENOUGH_MEMORY, memFullErr}, Case{ERROR_FILE_EXISTS, 80}}) {
        // Drops the previous round's report, so that the size of 1 below counts this round alone.
        convhostTestClear();
        SetLastError(c.dwError);
        EXPECT_EQ(unwindStatus([&] { checkMemHandle(h, &guard, "delimfae", 1287); }), c.lStatus);
        const auto got = reports();
        ASSERT_EQ(got.size(), 1u);
        expectReport(got[0], {c.lStatus, 2, 2, c.dwError, nullptr, 0, 0, 1287}, "last error");
    }
    EXPECT_TRUE(dialogs.boxes().empty());
    memfree(h);
}

TEST_F(SupportTest, MemoryCheckOfNullHandle) {
    // With no error to map, the null handle alone must produce memFullErr, and lSysError stays 0.
    SetLastError(0);
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(nullptr, &guard, "delimfae", 562); }), memFullErr);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text, DialogCapture::expected("hMem != NULL", JUMP_PATH, 141));
    const auto got = reports();
    ASSERT_EQ(got.size(), 1u);
    expectReport(got[0], {memFullErr, 2, 2, 0, nullptr, 0, 0, 562}, "null handle");
}

// Without a guard the dialog shows, the report goes out and the unwind
// still happens: there is nothing else to return to.
TEST_F(SupportTest, MemoryCheckWithoutGuard) {
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(nullptr, nullptr, "delimfae", 5); }), memFullErr);
    EXPECT_EQ(dialogs.expressions(),
              (std::vector<std::string>{"hMem != NULL@141", "localJump != NULL@142"}));
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(SupportTest, FileErrorReportReturnsToItsCaller) {
    // Status 0 means success: nothing is reported, though a file name is given.
    reportFileError(0, "C:\\data\\x.csv", "delimfae", 679);
    EXPECT_TRUE(reports().empty());
    SetLastError(ERROR_FILE_NOT_FOUND);
    // NOT_RECOGNIZED goes out as status 405. The call returns normally, so the lines after it run
    // without unwindStatus.
    reportFileError(NOT_RECOGNIZED, "C:\\data\\x.csv", "delimfae", 748);
    const auto got = reports();
    ASSERT_EQ(got.size(), 1u);
    expectReport(got[0], {405, 2, 1, ERROR_FILE_NOT_FOUND, "C:\\data\\x.csv", 0, 0, 748}, "405");
}

TEST_F(SupportTest, ReportErrorSystemValue) {
    // Error 32 differs from the 1 and 2 passed below, so the reports show which of them was
    // replaced by the current error. The third call has status 0 and must leave no report.
    SetLastError(ERROR_SHARING_VIOLATION);
    reportError(3, 7, 1, nullptr, 11, 12, "delimfae", 20);
    reportError(3, 7, 2, "f", 11, 12, "delimfae", 21);
    reportError(3, 0, 2, "f", 11, 12, "delimfae", 22);
    const auto got = reports();
    ASSERT_EQ(got.size(), 2u);
    expectReport(got[0], {7, 2, 3, ERROR_SHARING_VIOLATION, nullptr, 11, 12, 20}, "1 = current");
    expectReport(got[1], {7, 2, 3, 2, "f", 11, 12, 21}, "2 as given");
}

// The library's fixed forms, each with its kind, status and values; a 0
// in the tested value reports nothing.
TEST_F(SupportTest, FixedReportForms) {
    // Set once for the whole sequence: reports 1, 2 and 5 all expect this value, so no call in
    // between may change the last error.
    SetLastError(ERROR_ACCESS_DENIED);
    reportStatus(-50, "delimfae", 1);
    reportStatus(0, "delimfae", 99);
    reportMemError(memFullErr, "delimfae", 2);
    reportMemError(0, "delimfae", 99);
    // The value 1 again stands for the current error, whereas the 44 given to reportValue4 is kept
    // as it is.
    reportValue3(-36, 1, "delimfae", 3);
    reportValue3(0, 5, "delimfae", 99);
    reportValue4(-36, 44, "delimfae", 4);
    reportValue4(0, 44, "delimfae", 99);
    // The code lands in lSysError, where -1 reads as 0xFFFFFFFF and 1 turns into the current
    // error; the status is 370 either way.
    reportCode(-1, 7, 8, "delimfae", 5);
    reportCode(1, 7, 8, "delimfae", 6);
    reportCode(0, 7, 8, "delimfae", 99);
    // The notice text travels in the file name field, and the report class is 1 instead of 2.
    reportNotice(9, 10, "a notice", "delimfae", 7);
    const auto got = reports();
    // Twelve calls, five of them with a tested value of 0, leave seven reports.
    ASSERT_EQ(got.size(), 7u);
    expectReport(got[0], {-50, 2, 0, 0, nullptr, 0, 0, 1}, "reportStatus");
    expectReport(got[1], {memFullErr, 2, 2, ERROR_ACCESS_DENIED, nullptr, 0, 0, 2},
                 "reportMemError");
    expectReport(got[2], {-36, 2, 3, ERROR_ACCESS_DENIED, nullptr, 0, 0, 3}, "reportValue3");
    expectReport(got[3], {-36, 2, 4, 44, nullptr, 0, 0, 4}, "reportValue4");
    expectReport(got[4], {370, 2, 5, 0xFFFFFFFFu, nullptr, 7, 8, 5}, "reportCode -1");
    expectReport(got[5], {370, 2, 5, ERROR_ACCESS_DENIED, nullptr, 7, 8, 6}, "reportCode 1");
    expectReport(got[6], {1001, 1, 1001, 0, "a notice", 9, 10, 7}, "reportNotice");
}

TEST_F(SupportTest, ReportAndJumpUnwindsWithTheStatus) {
    // The report goes out before the jump, since control does not come back to the call.
    EXPECT_EQ(unwindStatus([&] { reportAndJump(&guard, -34, "delimfae", 30); }), -34);
    const auto got = reports();
    ASSERT_EQ(got.size(), 1u);
    expectReport(got[0], {-34, 2, 0, 0, nullptr, 0, 0, 30}, "reportAndJump");
    // A 0 has nothing to report and would look like the guard's first
    // return: the caller goes on.
    EXPECT_EQ(unwindStatus([&] { reportAndJump(&guard, 0, "delimfae", 31); }), 0);
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(SupportTest, LongJumpSignExtendsTheStatus) {
    // Widened without its sign, -108 (0xFF94) would arrive as 65428. INT16_MIN covers the lowest
    // value and 501 a positive one that must stay unchanged.
    for (int16_t w : {int16_t(-108), int16_t(-43), int16_t(501), int16_t(INT16_MIN)})
        EXPECT_EQ(unwindStatus([&] { ktLongJump(&guard, w); }), int32_t{w});
}

} // namespace
