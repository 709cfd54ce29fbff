// The file-status check: the report of a stored failure and the return to
// the guard.
#include "fs_helpers.h"
#include "lib/ktsync/checkfile.h"
#include "support_fixture.h"

namespace {

const std::string JUMP_PATH = "LIB\\KTSYNC\\jumperrs";

TEST_F(SupportTest, CheckPassesAGoodStatus) {
    FsRecord rec(path("any.csv"));
    SetLastError(ERROR_ALREADY_EXISTS);
    EXPECT_EQ(unwindStatus([&] { checkFileStatus(rec, &guard, "delimfae", 574); }), 0);
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ALREADY_EXISTS});
}

// A failed open: the report carries kind 1, the code, the error the
// failing call left, the file's name, the caller's module and line.
TEST_F(SupportTest, CheckReportsAFailedOpenAndUnwinds) {
    writeFile(path("held.csv"), "x");
    FsRecord holder(path("held.csv"));
    ASSERT_EQ(fsopen(holder, FS_MODE_READ), 0);
    std::filesystem::create_directory(path("folder"));
    struct Case {
        std::string name;
        int16_t wStatus;
        DWORD dwSysError;
    };
    const Case cases[] = {
        {path("missing.csv"), fnfErr, ERROR_FILE_NOT_FOUND},
        {path("nodir") + "/missing.csv", fnfErr, ERROR_PATH_NOT_FOUND},
        {path("held.csv"), fLckdErr, ERROR_SHARING_VIOLATION},
        {path("folder"), permErr, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        convhostTestClear();
        FsRecord rec(c.name);
        ASSERT_EQ(fsopen(rec, FS_MODE_READ), c.wStatus) << c.name;
        EXPECT_EQ(unwindStatus([&] { checkFileStatus(rec, &guard, "delimfae", 576); }),
                  int32_t{c.wStatus});
        const auto got = reports();
        ASSERT_EQ(got.size(), 1u);
        const ErrorReport& r = got[0].report;
        EXPECT_EQ(r.lReportTag, 1);
        EXPECT_EQ(r.lStatus, c.wStatus);
        EXPECT_EQ(r.lReportClass, 2);
        EXPECT_EQ(r.lKind, 1);
        EXPECT_EQ(r.lSysError, c.dwSysError) << c.name;
        EXPECT_TRUE(got[0].bHadFileName);
        EXPECT_EQ(got[0].szFileName, c.name);
        EXPECT_EQ(r.lExtra1, 0);
        EXPECT_EQ(r.lExtra2, 0);
        EXPECT_STREQ(got[0].szSourceFile, "delimfae");
        EXPECT_EQ(r.lSourceLine, 576);
    }
    EXPECT_TRUE(dialogs.boxes().empty());
}

// The stored status is read as its low 16 bits, signed.
TEST_F(SupportTest, CheckReadsTheLow16Bits) {
    FsRecord rec(path("any.csv"));
    for (int32_t stored : {int32_t{0xFFD5}, int32_t{0x7FFF0000}, int32_t{0x10000 + 80}}) {
        convhostTestClear();
        setStoredStatus(rec, stored);
        const auto wExpected = static_cast<int16_t>(stored & 0xFFFF);
        EXPECT_EQ(unwindStatus([&] { checkFileStatus(rec, &guard, "delimfae", 1); }),
                  int32_t{wExpected})
            << stored;
        EXPECT_EQ(reports().size(), wExpected ? 1u : 0u);
        if (wExpected) {
            EXPECT_EQ(reports()[0].report.lStatus, wExpected);
        }
    }
}

// The record is unlocked afterwards on both paths: the block can grow.
TEST_F(SupportTest, CheckLeavesTheRecordUnlocked) {
    FsRecord rec(path("any.csv"));
    checkFileStatus(rec, &guard, "delimfae", 1);
    setStoredStatus(rec, ioErr);
    unwindStatus([&] { checkFileStatus(rec, &guard, "delimfae", 2); });
    // One unlock too many is refused with an error; had the check left the
    // record locked, this unlock would succeed and leave 0.
    SetLastError(0);
    EXPECT_EQ(GlobalUnlock(rec.get()), FALSE);
    EXPECT_NE(GetLastError(), 0u);
}

TEST_F(SupportTest, CheckWithoutGuardStillUnwinds) {
    FsRecord rec(path("any.csv"));
    setStoredStatus(rec, fLckdErr);
    EXPECT_EQ(unwindStatus([&] { checkFileStatus(rec, nullptr, "delimfae", 3); }), fLckdErr);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text,
              DialogCapture::expected("localJump != NULL", JUMP_PATH, 105));
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(SupportTest, CheckOfNullRecordReturnsWithoutReport) {
    EXPECT_EQ(unwindStatus([&] { checkFileStatus(nullptr, &guard, "delimfae", 4); }), 0);
    EXPECT_EQ(dialogs.expressions(),
              (std::vector<std::string>{"hFsFile != NULL@104", "h != NULL@62", "p != NULL@66",
                                        "lpFile != NULL@108"}));
    EXPECT_EQ(dialogs.boxes()[3].text, DialogCapture::expected("lpFile != NULL", JUMP_PATH, 108));
    EXPECT_TRUE(reports().empty());
}

} // namespace
