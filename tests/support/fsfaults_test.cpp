// The file layer's failures that only an arranged fault produces: full
// disk, read and write faults, refused opens and seeks, records that cannot
// be locked. Each ends with its report and the return to the guard.
#include "fs_helpers.h"
#include "lib/ktsync/checkfile.h"
#include "support_fixture.h"

namespace {

// Each test here works on a 100-byte file, arms one platform fault just before the call under
// test, and checks the returned code, the status stored in the record and the system error.
// expectReported then runs the status check, which must return to the guard with that status and
// leave one matching report. The order matters: a fault hits the nth call of its kind after
// arming, so a helper that locks or seeks in between would use it up.
class FsFaultTest : public SupportTest {
  protected:
    void SetUp() override {
        SupportTest::SetUp();
        REQUIRE_FAULTS();
        name = path("data.csv");
        writeFile(name, std::string(100, 'd'));
    }
    // The check after a failed operation: its status and its one report.
    void expectReported(MemHandle h, int16_t wStatus, DWORD dwSysError, int16_t wLine) {
        // Earlier reports are dropped first, so that the count of one below covers this check
        // alone.
        convhostTestClear();
        EXPECT_EQ(unwindStatus([&] { checkFileStatus(h, &guard, "delimfae", wLine); }),
                  int32_t{wStatus});
        const auto got = reports();
        // A failed ASSERT leaves only this helper, not the calling test, but it does keep got[0]
        // from being read when there is no report.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].report.lKind, 1);
        EXPECT_EQ(got[0].report.lStatus, wStatus);
        EXPECT_EQ(got[0].report.lSysError, dwSysError);
        // The report is compared with the fixture's name, so a test on another file has to change
        // that member first.
        EXPECT_EQ(got[0].szFileName, name);
        EXPECT_STREQ(got[0].szSourceFile, "delimfae");
        EXPECT_EQ(got[0].report.lSourceLine, wLine);
    }
    std::string name;
};

TEST_F(FsFaultTest, TransferFaults) {
    struct Case {
        PlatformFaultOp op;
        DWORD dwError;
        int16_t wStatus;
        int16_t wMode;
    };
    // Both disk-full codes of the system become dskFulErr, other transfer faults ioErr, and a lock
    // violation fLckdErr. The write cases open for reading and writing, so that the armed fault
    // and not the access refuses them.
    static const Case cases[] = {
        {PLATFORM_FAULT_READ, ERROR_READ_FAULT, ioErr, FS_MODE_READ},
        {PLATFORM_FAULT_WRITE, ERROR_DISK_FULL, dskFulErr, FS_MODE_SHARED_RW},
        {PLATFORM_FAULT_WRITE, ERROR_HANDLE_DISK_FULL, dskFulErr, FS_MODE_SHARED_RW},
        {PLATFORM_FAULT_WRITE, ERROR_WRITE_FAULT, ioErr, FS_MODE_SHARED_RW},
        {PLATFORM_FAULT_READ, ERROR_LOCK_VIOLATION, fLckdErr, FS_MODE_READ},
    };
    for (const Case& c : cases) {
        FsRecord rec(name);
        ASSERT_EQ(fsopen(rec, c.wMode), 0);
        ASSERT_TRUE(platformTestInjectFault(c.op, 1, c.dwError));
        char buf[16] = "0123456789";
        const int16_t wResult =
            c.op == PLATFORM_FAULT_READ ? fsread(rec, buf, 16) : fswrite(rec, buf, 10);
        EXPECT_EQ(wResult, c.wStatus) << c.dwError;
        EXPECT_EQ(rec.stored(), c.wStatus);
        // stored() puts the last error back after its look at the record, so this still sees the
        // transfer's code, and so does the report check that follows.
        EXPECT_EQ(GetLastError(), c.dwError);
        expectReported(rec, c.wStatus, c.dwError, 1905);
    }
}

TEST_F(FsFaultTest, ThirtyTwoBitTransferFaults) {
    FsRecord rec(name);
    ASSERT_EQ(fsopen(rec, FS_MODE_SHARED_RW), 0);
    char buf[8] = {};
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_WRITE, 1, ERROR_DISK_FULL));
    EXPECT_EQ(fswrite32(rec, buf, 8), int32_t{dskFulErr});
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_READ, 1, ERROR_READ_FAULT));
    EXPECT_EQ(fsread32(rec, buf, 8), int32_t{ioErr});
    // The read's failure has replaced the stored dskFulErr of the write, so the one report carries
    // ioErr and the read's system error.
    expectReported(rec, ioErr, ERROR_READ_FAULT, 7);
}

TEST_F(FsFaultTest, OpenFaults) {
    struct Case {
        DWORD dwError;
        int16_t wStatus;
    };
    // A code with no status of its own comes back as it is: ERROR_TOO_MANY_OPEN_FILES is 4 and is
    // returned as 4.
    for (const Case c : {Case{ERROR_SHARING_VIOLATION, fLckdErr},
                         Case{ERROR_ACCESS_DENIED, permErr}, Case{ERROR_OPEN_FAILED, ioErr},
                         Case{ERROR_WRITE_PROTECT, fLckdErr}, Case{ERROR_TOO_MANY_OPEN_FILES, 4}}) {
        FsRecord rec(name);
        ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_OPEN, 1, c.dwError));
        EXPECT_EQ(fsopen(rec, FS_MODE_READ), c.wStatus) << c.dwError;
        EXPECT_EQ(rec.record().hWinFile, nullptr);
        expectReported(rec, c.wStatus, c.dwError, 576);
    }
}

TEST_F(FsFaultTest, CreateFault) {
    // expectReported compares against this member, so it has to name the file being created.
    name = path("new.csv");
    FsRecord rec(name);
    // Creating a file counts as an open to the fault injection.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_OPEN, 1, ERROR_DISK_FULL));
    EXPECT_EQ(fscreate(rec, 0, 0), dskFulErr);
    EXPECT_FALSE(exists(name));
    expectReported(rec, dskFulErr, ERROR_DISK_FULL, 590);
}

TEST_F(FsFaultTest, SeekFaults) {
    FsRecord rec(name);
    ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_SEEK, 1, ERROR_READ_FAULT));
    EXPECT_EQ(fsseek(rec, 10, FS_FROM_START), ioErr);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"moved != 0xFFFFFFFF@38"});
    expectReported(rec, ioErr, ERROR_READ_FAULT, 1880);

    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_SEEK, 1, ERROR_INVALID_HANDLE));
    // The tell reports its failure through the same return value as a position, here 6 for
    // ERROR_INVALID_HANDLE. Only the stored status distinguishes it from offset 6.
    EXPECT_EQ(fstell(rec), 6);
    EXPECT_EQ(rec.stored(), 6);
}

// The size when a move fails: the position cannot be read, the end cannot
// be reached, or the move back fails (then the size is still known).
TEST_F(FsFaultTest, SizeWhenAMoveFails) {
    struct Case {
        // fsgeteof makes three moves: it reads the position, goes to the end, and goes back. nth
        // picks the one that fails.
        uint32_t nth;
        uint32_t lSize;
        int32_t lPosition; // where the file is left
    };
    // In the third case the size of 100 was read before the move back failed, so it is returned,
    // but the file stays at its end.
    for (const Case c : {Case{1, 0xFFFFFFFFu, 0}, Case{2, 0xFFFFFFFFu, 0}, Case{3, 100u, 100}}) {
        FsRecord rec(name);
        ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
        ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_SEEK, c.nth, ERROR_READ_FAULT));
        EXPECT_EQ(fsgeteof(rec), c.lSize) << c.nth;
        // Has to come before the fstell below, because a successful tell stores 0.
        EXPECT_EQ(rec.stored(), ioErr) << c.nth;
        EXPECT_EQ(GetLastError(), DWORD{ERROR_READ_FAULT});
        // fstell moves the file pointer too, so a fault still armed could hit it.
        platformTestClearFaults();
        EXPECT_EQ(fstell(rec), c.lPosition) << c.nth;
    }
    EXPECT_TRUE(dialogs.boxes().empty());
}

// A record that cannot be locked: the lock's dialog, the code of the
// lock's error, nothing stored; the check shows its own dialog and
// returns without a report.
TEST_F(FsFaultTest, RecordThatCannotBeLocked) {
    FsRecord rec(name);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 1, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(fsopen(rec, FS_MODE_READ), memFullErr);
    // The fault is used up by the open, so this look at the record can lock it again.
    EXPECT_EQ(rec.stored(), 0);
    EXPECT_EQ(rec.record().hWinFile, nullptr);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"p != NULL@66"});

    char buf[4];
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 1, ERROR_NOT_ENOUGH_MEMORY));
    // The 32-bit read answers 0 when it can't lock the record, not a failure code, so the result
    // alone doesn't show the failure.
    EXPECT_EQ(fsread32(rec, buf, 4), 0);

    dialogs.clear();
    // Stored before the fault is armed, since this helper locks the record itself. The pending
    // ioErr would normally unwind; the check can't read it without the lock and returns 0.
    setStoredStatus(rec, ioErr);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 1, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(unwindStatus([&] { checkFileStatus(rec, &guard, "delimfae", 9); }), 0);
    EXPECT_EQ(dialogs.expressions(),
              (std::vector<std::string>{"p != NULL@66", "lpFile != NULL@108"}));
    EXPECT_TRUE(reports().empty());
}

TEST_F(FsFaultTest, NoRecordWithoutMemory) {
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_ALLOC, 1, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(fsnew(name.c_str(), 0, 0, 0, 1001), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY});
    // The allocation now succeeds and the lock of the new record fails; the caller gets null in
    // both cases.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 1, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(fsnew(name.c_str(), 0, 0, 0, 1001), nullptr);
}

} // namespace
