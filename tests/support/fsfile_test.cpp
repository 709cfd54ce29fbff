// The file layer on the real files of the platform.
#include "fs_helpers.h"
#include "lib/ktsync/checkfile.h"
#include "support_fixture.h"

#include <cstring>

namespace {

// These tests run the file layer against real files: records are made, then created, opened, read,
// written, moved, closed and deleted through them. An operation returns its result and also stores
// a status in the record, which the later status check reads. Many tests therefore plant a stale
// status or last error first, to show that success clears it and failure replaces it. The letters
// built here repeat every 26 bytes, which lets a short read show the offset it came from. Closing
// comes before disposal, and FsRecord does both at the end of a scope.
std::string bytes100() {
    std::string s;
    for (int i = 0; i < 100; ++i)
        s += static_cast<char>('A' + i % 26);
    return s;
}

TEST_F(SupportTest, NewRecordHoldsNameAndTags) {
    // A stale error, to show that making a record resets it to 0.
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The last two arguments don't follow the letters of the tags: -5 goes to lTagD and 1001 to
    // wTagC.
    const MemHandle h = fsnew("C:\\data\\names.csv", 7, 0x11223344, -5, 1001);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(memlength(h), sizeof(FsFile));
    const FsFile f = recordOf(h);
    EXPECT_EQ(f.hWinFile, nullptr);
    EXPECT_EQ(f.lLastStatus, 0);
    EXPECT_EQ(f.wTagA, 7);
    EXPECT_EQ(f.lTagB, 0x11223344);
    EXPECT_EQ(f.lTagD, -5);
    EXPECT_EQ(f.wTagC, 1001);
    // The caller passes neither this value nor the next; fsnew fills them in itself.
    EXPECT_EQ(f.lFileType, 0x54455854u);
    EXPECT_EQ(f.lCreator, 0x6D646F73u);
    EXPECT_STREQ(f.szFileName, "C:\\data\\names.csv");
    EXPECT_EQ(f.wSpare, 0);
    EXPECT_EQ(f.lSpare, 0);
    EXPECT_EQ(f.dwNameError, 0u);
    fsdispose(h);
    EXPECT_TRUE(dialogs.boxes().empty());
}

// A name that does not fit is not cut: a cut name is another file. The
// record refuses every operation on the name with 206.
// A name too long for the record is not cut to name another file: every
// operation on the name refuses it. The record keeps the name's start,
// marked as cut, only for reports.
TEST_F(SupportTest, OverlongNameIsRefusedNotCut) {
    const std::string dir = path("");
    // 259 characters and the terminator fill a 260-byte name, so this is the longest that fits.
    const std::string exact = dir + std::string(259 - dir.size(), 'n');
    ASSERT_EQ(exact.size(), 259u);
    {
        FsRecord fits(exact);
        EXPECT_EQ(fits.record().szFileName, exact);
    }
    // A longer name cut at 259 characters would be exactly this file. If an operation cut the
    // name, the delete would remove it or the open would succeed.
    writeFile(exact, "keep me");
    for (size_t len : {size_t{260}, size_t{261}, size_t{400}}) {
        const std::string name = exact + std::string(len - exact.size(), 'x');
        SetLastError(ERROR_ACCESS_DENIED);
        FsRecord rec(name);
        ASSERT_NE(rec.get(), nullptr) << len;
        EXPECT_EQ(GetLastError(), 0u);
        // 256 characters and three dots again make 259, so the marked name still fits the record.
        EXPECT_EQ(rec.record().szFileName, name.substr(0, 256) + "...") << len;
        // Making the record is no failure; the refusal comes with the first operation on the name.
        EXPECT_EQ(rec.stored(), 0);
        EXPECT_EQ(fsdelete(rec), ERROR_FILENAME_EXCED_RANGE) << len;
        EXPECT_EQ(rec.stored(), 206);
        // Reset so that the next 206 is known to come from the next operation and not from the
        // last one.
        setStoredStatus(rec, 0);
        EXPECT_EQ(fscreate(rec, 0, 0), 206) << len;
        EXPECT_EQ(rec.stored(), 206);
        setStoredStatus(rec, 0);
        EXPECT_EQ(fsopen(rec, FS_MODE_READ), 206) << len;
        EXPECT_EQ(rec.stored(), 206);
        EXPECT_EQ(rec.record().hWinFile, nullptr);
    }
    EXPECT_EQ(readFile(exact), "keep me");
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(SupportTest, NullNameAfterIgnore) {
    const MemHandle h = fsnew(nullptr, 0, 0, 0, 1001);
    // After the dialog is ignored a record is still made, without a usable name, and the
    // operations on it answer paramErr.
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text,
              DialogCapture::expected("name != NULL", "LIB\\KTIO\\fsnew", 30));
    EXPECT_EQ(fsopen(h, FS_MODE_READ), paramErr);
    EXPECT_EQ(fsdelete(h), paramErr);
    // Both sides are cut to their low 16 bits, so the comparison doesn't depend on how a 16-bit
    // code was widened to the 32-bit field.
    EXPECT_EQ(recordOf(h).lLastStatus & 0xFFFF, paramErr & 0xFFFF);
    fsdispose(h);
}

TEST_F(SupportTest, DeleteOfMissingFile) {
    FsRecord rec(path("missing.csv"));
    EXPECT_EQ(fsdelete(rec), fnfErr);
    EXPECT_EQ(rec.stored(), fnfErr);

    writeFile(path("present.csv"), "x");
    FsRecord present(path("present.csv"));
    // A stale failure, to show that a successful delete stores 0 over it.
    setStoredStatus(present, fnfErr);
    EXPECT_EQ(fsdelete(present), 0);
    EXPECT_EQ(present.stored(), 0);
    EXPECT_FALSE(exists(path("present.csv")));
}

TEST_F(SupportTest, CreateMakesAnEmptyClosedFile) {
    FsRecord rec(path("new.csv"));
    setStoredStatus(rec, ioErr);
    EXPECT_EQ(fscreate(rec, 0, 0), 0);
    EXPECT_EQ(rec.stored(), 0);
    // Creating doesn't leave the file open, so a caller has to open it before any transfer.
    EXPECT_EQ(rec.record().hWinFile, nullptr);
    EXPECT_TRUE(exists(path("new.csv")));
    EXPECT_EQ(readFile(path("new.csv")), "");
    // Closed: the file can be deleted at once.
    EXPECT_EQ(fsdelete(rec), 0);
}

TEST_F(SupportTest, CreateLeavesAnExistingFileAlone) {
    writeFile(path("old.csv"), "old content");
    FsRecord rec(path("old.csv"));
    // ERROR_FILE_EXISTS is 80 and passes through unchanged, both as the result and in the record.
    // The content check below shows that nothing was truncated.
    EXPECT_EQ(fscreate(rec, 0, 0), ERROR_FILE_EXISTS);
    EXPECT_EQ(rec.stored(), 80);
    EXPECT_EQ(readFile(path("old.csv")), "old content");
}

TEST_F(SupportTest, OpenOfMissingFileOrFolder) {
    // Windows has separate codes for a missing file and a missing folder; the layer gives fnfErr
    // for both.
    for (const std::string& name : {path("none.csv"), path("nodir") + "/none.csv"}) {
        FsRecord rec(name);
        EXPECT_EQ(fsopen(rec, FS_MODE_READ), fnfErr) << name;
        EXPECT_EQ(rec.stored(), fnfErr);
        EXPECT_EQ(rec.record().hWinFile, nullptr);
    }
}

// Access and sharing of each mode, against a second opener of the file.
TEST_F(SupportTest, OpenModesShareAsTheyShould) {
    writeFile(path("shared.csv"), bytes100());
    struct Case {
        int16_t wFirst, wSecond, wResult;
    };
    // The modes without sharing shut out a second opener, even one that only reads, and so does
    // the bare mode 9. SHARED_READ admits other readers but no writer, and SHARED_RW admits
    // another SHARED_RW.
    static const Case cases[] = {
        {FS_MODE_READ, FS_MODE_READ, fLckdErr},
        {FS_MODE_READ, FS_MODE_SHARED_READ, fLckdErr},
        {FS_MODE_WRITE, FS_MODE_SHARED_RW, fLckdErr},
        {FS_MODE_READWRITE, FS_MODE_SHARED_READ, fLckdErr},
        {9, FS_MODE_SHARED_READ, fLckdErr},
        {FS_MODE_SHARED_READ, FS_MODE_SHARED_READ, 0},
        {FS_MODE_SHARED_RW, FS_MODE_SHARED_RW, 0},
        {FS_MODE_SHARED_READ, FS_MODE_SHARED_RW, fLckdErr},
    };
    for (const Case& c : cases) {
        // Two records for one name hold separate system handles, so they compete for the file as
        // two programs would.
        FsRecord first(path("shared.csv"));
        FsRecord second(path("shared.csv"));
        ASSERT_EQ(fsopen(first, c.wFirst), 0) << c.wFirst;
        EXPECT_NE(first.record().hWinFile, nullptr);
        EXPECT_EQ(fsopen(second, c.wSecond), c.wResult) << c.wFirst << " then " << c.wSecond;
        EXPECT_EQ(second.stored(), c.wResult);
        // The handle is null exactly when the open was refused, which is what FsRecord looks at
        // before it closes.
        EXPECT_EQ(second.record().hWinFile == nullptr, c.wResult != 0);
    }
}

TEST_F(SupportTest, ReadOnlyFileRefusesWriting) {
    writeFile(path("ro.csv"), "locked");
    // This replaces the whole permission set, so the write bits are gone and only reading is left.
    std::filesystem::permissions(path("ro.csv"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    // A superuser on a POSIX host may write it all the same.
    if (std::ofstream(path("ro.csv"), std::ios::app))
        GTEST_SKIP() << "this user may write read-only files";
    for (int16_t mode : {FS_MODE_WRITE, FS_MODE_READWRITE, FS_MODE_SHARED_RW}) {
        FsRecord rec(path("ro.csv"));
        EXPECT_EQ(fsopen(rec, mode), permErr) << mode;
        EXPECT_EQ(rec.stored(), permErr);
    }
    // Asking for read access alone still works, so the refusals above come from the write access.
    FsRecord reader(path("ro.csv"));
    EXPECT_EQ(fsopen(reader, FS_MODE_READ), 0);
}

// A folder is no file: opening or deleting it as one is refused.
TEST_F(SupportTest, FolderIsNotAFile) {
    std::filesystem::create_directory(path("folder"));
    FsRecord rec(path("folder"));
    EXPECT_EQ(fsopen(rec, FS_MODE_READ), permErr);
    EXPECT_EQ(rec.stored(), permErr);
    EXPECT_EQ(rec.record().hWinFile, nullptr);
    // The delete is refused with the same code as the open, and the folder stays.
    EXPECT_EQ(fsdelete(rec), permErr);
    EXPECT_TRUE(exists(path("folder")));
}

TEST_F(SupportTest, ReadToTheEnd) {
    writeFile(path("hundred.csv"), bytes100());
    FsRecord rec(path("hundred.csv"));
    ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
    EXPECT_EQ(fstell(rec), 0);
    // Far larger than the file, so the read comes back short with the 100 bytes there are. That is
    // a success, not an error.
    std::string buf(32000, '\0');
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fsread(rec, buf.data(), 32000), 100);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(buf.substr(0, 100), bytes100());
    // At the end: 0 bytes, and a good status.
    setStoredStatus(rec, 0);
    EXPECT_EQ(fsread(rec, buf.data(), 32000), 0);
    EXPECT_EQ(rec.stored(), 0);
    EXPECT_EQ(unwindStatus([&] { checkFileStatus(rec, &guard, "delimfae", 1905); }), 0);
    // A good transfer clears a failure stored before it, so that its own
    // check does not report that failure again.
    setStoredStatus(rec, ioErr);
    EXPECT_EQ(fsread(rec, buf.data(), 10), 0);
    EXPECT_EQ(rec.stored(), 0);
    EXPECT_EQ(unwindStatus([&] { checkFileStatus(rec, &guard, "delimfae", 1905); }), 0);
    EXPECT_TRUE(reports().empty());
}

TEST_F(SupportTest, SizeLeavesThePositionWhereItWas) {
    writeFile(path("hundred.csv"), bytes100());
    FsRecord rec(path("hundred.csv"));
    ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
    char buf[16] = {};
    ASSERT_EQ(fsread(rec, buf, 10), 10);
    // A stale status and a stale error; the size query has to clear both.
    setStoredStatus(rec, ioErr);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(fsgeteof(rec), 100u);
    EXPECT_EQ(rec.stored(), 0);
    EXPECT_EQ(GetLastError(), 0u);
    // The query goes to the end of the file to measure it and has to come back to 10, or the next
    // read would find nothing.
    EXPECT_EQ(fstell(rec), 10);
    ASSERT_EQ(fsread(rec, buf, 5), 5);
    // Bytes 10 to 14 are "KLMNO", which shows that the real file position came back and not just
    // the number reported.
    EXPECT_EQ(std::string(buf, 5), bytes100().substr(10, 5));
}

TEST_F(SupportTest, SeekAndTell) {
    writeFile(path("hundred.csv"), bytes100());
    FsRecord rec(path("hundred.csv"));
    ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
    struct Step {
        int32_t lDistance;
        int16_t wOrigin;
        int32_t lPosition;
    };
    // The steps build on each other, so their order matters: 40, then 40 - 15 = 25, then 100 - 1 =
    // 99 from the end, then back to 0.
    for (const Step s : {Step{40, FS_FROM_START, 40}, Step{-15, FS_FROM_CURRENT, 25},
                         Step{-1, FS_FROM_END, 99}, Step{0, FS_FROM_START, 0}}) {
        setStoredStatus(rec, ioErr);
        EXPECT_EQ(fsseek(rec, s.lDistance, s.wOrigin), 0);
        EXPECT_EQ(rec.stored(), 0);
        EXPECT_EQ(fstell(rec), s.lPosition);
    }
    EXPECT_TRUE(dialogs.boxes().empty());
}

// A refused move: the dialog first, then the code, stored; the position
// stays.
TEST_F(SupportTest, SeekBeforeTheStartFails) {
    writeFile(path("hundred.csv"), bytes100());
    FsRecord rec(path("hundred.csv"));
    ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
    ASSERT_EQ(fsseek(rec, 30, FS_FROM_START), 0);
    const int16_t wResult = fsseek(rec, -10, FS_FROM_START);
    // ERROR_NEGATIVE_SEEK has no status of its own here, so the system's code is returned as it
    // is.
    EXPECT_EQ(wResult, ERROR_NEGATIVE_SEEK);
    // Read before the fstell below, which succeeds and stores 0 over the code.
    EXPECT_EQ(rec.stored(), wResult);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].text,
              DialogCapture::expected("moved != 0xFFFFFFFF", "LIB\\KTIO\\fsseek", 38));
    EXPECT_EQ(fstell(rec), 30);
    EXPECT_EQ(rec.stored(), 0);
}

TEST_F(SupportTest, WriteThenReadBack) {
    FsRecord rec(path("out.csv"));
    // The create leaves the file closed, so the open that follows is needed for the writes.
    ASSERT_EQ(fscreate(rec, 0, 0), 0);
    ASSERT_EQ(fsopen(rec, FS_MODE_SHARED_RW), 0);
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fswrite(rec, "a;b;c\r\n", 7), 7);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(fswrite32(rec, "1;2;3\r\n", 7), 7);
    // Two writes of 7 bytes, one through each transfer call, follow each other at a shared
    // position and make 14.
    EXPECT_EQ(fsgeteof(rec), 14u);
    EXPECT_EQ(fstell(rec), 14);
    // Closed before the content is compared, so the bytes are read back from a finished file.
    EXPECT_EQ(fsclose(rec), 0);
    EXPECT_EQ(rec.record().hWinFile, nullptr);
    EXPECT_EQ(readFile(path("out.csv")), "a;b;c\r\n1;2;3\r\n");
}

// Transfers against the open file's access: refused and stored.
TEST_F(SupportTest, TransferAgainstAccessFails) {
    writeFile(path("hundred.csv"), bytes100());
    char buf[8];
    {
        // The inner scope closes this record before the next one opens. Both modes refuse a second
        // opener, so the open for writing would fail while this one lasted.
        FsRecord rec(path("hundred.csv"));
        ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
        EXPECT_EQ(fswrite(rec, "zz", 2), permErr);
        EXPECT_EQ(rec.stored(), permErr);
        EXPECT_EQ(fswrite32(rec, "zz", 2), int32_t{permErr});
    }
    {
        FsRecord rec(path("hundred.csv"));
        ASSERT_EQ(fsopen(rec, FS_MODE_WRITE), 0);
        // Refused for lack of read access, although the same open would allow writing; the file's
        // own permissions play no part.
        EXPECT_EQ(fsread(rec, buf, 8), permErr);
        EXPECT_EQ(rec.stored(), permErr);
        EXPECT_EQ(fsread32(rec, buf, 8), int32_t{permErr});
    }
    EXPECT_EQ(readFile(path("hundred.csv")), bytes100());
}

// A null buffer or a negative count transfers nothing: the dialog, then
// paramErr, stored.
TEST_F(SupportTest, TransferArgumentsAfterIgnore) {
    writeFile(path("hundred.csv"), bytes100());
    FsRecord rec(path("hundred.csv"));
    ASSERT_EQ(fsopen(rec, FS_MODE_SHARED_RW), 0);
    char buf[8];
    struct Case {
        const char* what;
        int32_t lResult;
        std::string dialog;
    };
    // The calls run while this array is being built. A braced list is evaluated from left to
    // right, so the dialogs come in the order of the cases.
    const Case cases[] = {
        {"fsread null", fsread(rec, nullptr, 8), "lpBuf != NULL@30"},
        {"fswrite null", fswrite(rec, nullptr, 8), "lpBuf != NULL@30"},
        {"fsread32 null", fsread32(rec, nullptr, 8), "lpBuf != NULL@57"},
        {"fsread32 negative", fsread32(rec, buf, -1), "lLen >= 0@58"},
        {"fswrite32 null", fswrite32(rec, nullptr, 8), "lpBuf != NULL@60"},
        {"fswrite32 negative", fswrite32(rec, buf, -8), "lLen >= 0@61"},
    };
    const auto expr = dialogs.expressions();
    // One dialog for each call: a bad argument is stopped before it can set off a second check.
    ASSERT_EQ(expr.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].lResult, int32_t{paramErr}) << cases[i].what;
        EXPECT_EQ(expr[i], cases[i].dialog) << cases[i].what;
    }
    // Checked before the fstell, which would store 0 over it.
    EXPECT_EQ(rec.stored(), paramErr);
    EXPECT_EQ(fstell(rec), 0);
    EXPECT_EQ(readFile(path("hundred.csv")), bytes100());
}

// A null record: the operation's dialog, the lock's two, and a failure
// code; the 32-bit transfers answer 0.
TEST_F(SupportTest, NullRecordAfterIgnore) {
    char buf[4];
    struct Case {
        const char* what;
        // A plain function pointer, so each call is made inside the loop, after the dialogs are
        // cleared, and not when the table is built.
        int32_t (*run)(char*);
        std::string dialog;
        int32_t lResult;
    };
    // The 6 is ERROR_INVALID_HANDLE. From fstell or fsgeteof it looks like an ordinary position or
    // size, and with no record there is no stored status to tell them apart.
    static const Case cases[] = {
        {"fsopen", [](char*) { return int32_t{fsopen(nullptr, 1)}; }, "hFile != NULL@39", 6},
        {"fscreate", [](char*) { return int32_t{fscreate(nullptr, 0, 0)}; }, "hFile != NULL@36", 6},
        {"fsdelete", [](char*) { return int32_t{fsdelete(nullptr)}; }, "hFile != NULL@29", 6},
        {"fsclose", [](char*) { return int32_t{fsclose(nullptr)}; }, "hFile != NULL@29", 6},
        {"fsread", [](char* b) { return int32_t{fsread(nullptr, b, 4)}; }, "hFile != NULL@29", 6},
        {"fswrite", [](char* b) { return int32_t{fswrite(nullptr, b, 4)}; }, "hFile != NULL@29", 6},
        {"fsread32", [](char* b) { return fsread32(nullptr, b, 4); }, "hFile != NULL@56", 0},
        {"fswrite32", [](char* b) { return fswrite32(nullptr, b, 4); }, "hFile != NULL@59", 0},
        {"fsseek", [](char*) { return int32_t{fsseek(nullptr, 0, 0)}; }, "hFile != NULL@33", 6},
        {"fstell", [](char*) { return fstell(nullptr); }, "hFile != NULL@29", 6},
        {"fsgeteof", [](char*) { return static_cast<int32_t>(fsgeteof(nullptr)); },
         "hFile != NULL@29", 6},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        EXPECT_EQ(c.run(buf), c.lResult) << c.what;
        // The calls run on after each ignored dialog: first the operation's own check, then the
        // two of the lock it tries on the null handle.
        EXPECT_EQ(dialogs.expressions(),
                  (std::vector<std::string>{c.dialog, "h != NULL@62", "p != NULL@66"}))
            << c.what;
    }
}

TEST_F(SupportTest, CloseTwice) {
    writeFile(path("hundred.csv"), bytes100());
    FsRecord rec(path("hundred.csv"));
    ASSERT_EQ(fsopen(rec, FS_MODE_READ), 0);
    EXPECT_EQ(fsclose(rec), 0);
    // The cleared handle also keeps FsRecord from closing the file again at the end of the scope.
    EXPECT_EQ(rec.record().hWinFile, nullptr);
    // The second close fails and stores its failure. The test asks only for a nonzero code, not a
    // particular one.
    EXPECT_NE(fsclose(rec), 0);
    EXPECT_NE(rec.stored(), 0);
}

} // namespace
