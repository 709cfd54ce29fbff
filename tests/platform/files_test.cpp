// Files: creation dispositions, share modes, errors by name, transfers and
// positions.
#include "platform_test_support.h"

#include <cstring>
#include <filesystem>

namespace {

// Checks the Win32 file calls against real files in a temporary folder: which error each refusal
// leaves, what happens to the file's content, and where the position ends up. Tables of cases
// drive the tests on dispositions, sharing and names; the others walk one handle through a
// sequence in which each step relies on the position or state left by the last. The last error is
// one value per thread, so tests mostly set it to a known value before a call and read it before
// another call can change it. Handles sit in ScopedHandle, whose scopes decide when a claim on a
// file ends.
constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Writes at the handle's current position and moves it on. A write that succeeds but takes fewer
// bytes than asked counts as a failure here.
bool writeText(HANDLE h, const std::string& s) {
    DWORD n = 0;
    return WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &n, nullptr) && n == s.size();
}

} // namespace

class Files : public TempDirTest {};

// One row: how the file is opened, whether it exists beforehand, and what must follow. dwLastError
// is compared only when dwError is 0. In lpszLeft an empty string means that a file of no bytes is
// there, which is not the same as null.
struct DispositionCase {
    DWORD dwDisposition;
    bool bExists;
    DWORD dwError;        // 0: the open succeeds
    DWORD dwLastError;    // on success
    const char* lpszLeft; // content afterwards; null: no file
};

TEST_F(Files, CreationDispositions) {
    const DispositionCase cases[] = {
        {CREATE_NEW, false, 0, 0, ""},
        {CREATE_NEW, true, ERROR_FILE_EXISTS, 0, "old"},
        {CREATE_ALWAYS, false, 0, 0, ""},
        {CREATE_ALWAYS, true, 0, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, 0, nullptr},
        {OPEN_EXISTING, true, 0, 0, "old"},
        {OPEN_ALWAYS, false, 0, 0, ""},
        {OPEN_ALWAYS, true, 0, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, 0, nullptr},
        {TRUNCATE_EXISTING, true, 0, 0, ""},
    };
    // Each row gets a name of its own, f0, f1 and so on, so a file created by one row cannot turn
    // up as existing in the next.
    int i = 0;
    for (const DispositionCase& c : cases) {
        const std::string name = "f" + std::to_string(i++);
        if (c.bExists)
            writeFile(name, "old");
        // No row expects 999. A successful open that must leave 0 therefore shows that the call
        // itself reset the value.
        SetLastError(999);
        ScopedHandle h(openFile(path(name), RW, 0, c.dwDisposition));
        SCOPED_TRACE("disposition " + std::to_string(c.dwDisposition) +
                     (c.bExists ? " on an existing file" : " on a missing file"));
        if (c.dwError) {
            EXPECT_FALSE(h.valid());
            EXPECT_EQ(GetLastError(), c.dwError);
        } else {
            ASSERT_TRUE(h.valid());
            EXPECT_EQ(GetLastError(), c.dwLastError);
        }
        // The handle shares nothing, so it has to go before the content is read back through
        // another opening.
        h.close();
        // readFile gives an empty string for a file it cannot read as well, so existence is
        // checked first to tell a missing file from an empty one.
        ASSERT_EQ(exists(name), c.lpszLeft != nullptr);
        if (c.lpszLeft) {
            EXPECT_EQ(readFile(name), c.lpszLeft);
        }
    }
}

// Access and sharing of the first opener (a1, s1) and of the second (a2, s2). The second open is
// allowed when a2 lies within s1 and a1 lies within s2. For RW/SRW followed by R/SR, reading fits
// in SRW but the first's writing is not in SR, so it is refused.
struct ShareCase {
    DWORD a1, s1, a2, s2;
    bool bAllowed;
};

TEST_F(Files, ShareModesWithinTheProcess) {
    const ShareCase cases[] = {
        {R, 0, R, SR, false},     // the first opener shares nothing
        {R, SR, R, SR, true},     // both read, both share reading
        {R, SR, W, SRW, false},   // the first does not share writing
        {R, SRW, R, SR, true},    // the second need not share what nobody does
        {RW, SRW, R, SR, false},  // the second does not share the first's writing
        {R, SRW, RW, SRW, true},  //
        {RW, SRW, RW, SRW, true}, // the engine's write mode, twice
        {W, SR | SW, R, SR, false}, {W, SW, W, SW, true}, {R, SW, R, SRW, false},
    };
    writeFile("shared", "abc");
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "first " << c.a1 << "/" << c.s1
                                          << ", second " << c.a2 << "/" << c.s2);
        // Both handles of the previous row were closed at the end of its loop pass, so this open
        // meets no other opener and must succeed whatever it asks for.
        ScopedHandle first(openFile(path("shared"), c.a1, c.s1, OPEN_EXISTING));
        ASSERT_TRUE(first.valid());
        SetLastError(0);
        ScopedHandle second(openFile(path("shared"), c.a2, c.s2, OPEN_EXISTING));
        EXPECT_EQ(second.valid(), c.bAllowed);
        if (!c.bAllowed) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
            // Once the first is closed, the second may open.
            first.close();
            // The same access and sharing as just refused: only the first handle stood in the way,
            // and closing it ends its claim at once.
            ScopedHandle again(openFile(path("shared"), c.a2, c.s2, OPEN_EXISTING));
            EXPECT_TRUE(again.valid());
        }
    }
}

// Both dispositions empty the file when they succeed, so the sharing check has to come before the
// truncation. In the other order the open would still fail, but the content would be gone.
TEST_F(Files, RefusedReplacementLeavesTheFileAlone) {
    writeFile("held", "content");
    ScopedHandle holder(openFile(path("held"), R, 0, OPEN_EXISTING));
    ASSERT_TRUE(holder.valid());
    for (DWORD d : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        ScopedHandle h(openFile(path("held"), RW, 0, d));
        EXPECT_FALSE(h.valid());
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    holder.close();
    EXPECT_EQ(readFile("held"), "content");
}

// Three kinds of failure are kept apart: a folder opened as a file is access denied, a missing
// last part of the path is file not found, and a missing folder on the way is path not found.
// CREATE_NEW does not make the missing folder, so it gets that last error too.
TEST_F(Files, ErrorsByName) {
    std::filesystem::create_directory(dir_ / "folder");
    struct Case {
        std::string name;
        DWORD dwAccess, dwDisposition, dwError;
    };
    const Case cases[] = {
        {"folder", R, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"folder", RW, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"missing.txt", R, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"nofolder/x.txt", R, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"nofolder/x.txt", RW, CREATE_NEW, ERROR_PATH_NOT_FOUND},
        {"", R, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with disposition " + std::to_string(c.dwDisposition));
        SetLastError(0);
        // The empty name is passed as it is, since path() would place it inside the temporary
        // folder and it would no longer be empty.
        ScopedHandle h(
            openFile(c.name.empty() ? "" : path(c.name), c.dwAccess, 0, c.dwDisposition));
        EXPECT_FALSE(h.valid());
        EXPECT_EQ(GetLastError(), c.dwError);
    }
}

TEST_F(Files, ReadOnlyFile) {
    writeFile("readonly", "ro");
    makeReadOnly("readonly");
    if (!isOwnPlatform()) {
        // The probe uses OPEN_EXISTING, which changes nothing if it succeeds. Our own layer is not
        // probed: it must refuse whoever runs the test.
        ScopedHandle probe(openFile(path("readonly"), W, SRW, OPEN_EXISTING));
        if (probe.valid())
            GTEST_SKIP() << "this platform lets the user write read-only files (an emulator "
                            "run by root)";
    }
    // The file exists, so OPEN_ALWAYS and CREATE_ALWAYS are held to its read-only state as well.
    // The content read at the end shows that the two emptying dispositions were refused before
    // they touched it.
    for (DWORD d : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        for (DWORD access : {W, RW}) {
            SetLastError(0);
            ScopedHandle h(openFile(path("readonly"), access, 0, d));
            EXPECT_FALSE(h.valid()) << d << " " << access;
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << d << " " << access;
        }
    }
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(path("readonly").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Reading it is fine, and it is still all there.
    ScopedHandle h(openFile(path("readonly"), R, 0, OPEN_EXISTING));
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(readAll(h.get()), "ro");
}

// Reads and writes share one position per handle, so the expected numbers follow from each other
// and the steps cannot be reordered.
TEST_F(Files, ReadWriteAndPositions) {
    ScopedHandle h(openFile(path("rw"), RW, 0, CREATE_NEW));
    ASSERT_TRUE(h.valid());
    ASSERT_TRUE(writeText(h.get(), "hello world"));
    // Moving by 0 from the current position only asks where it is: 11, the length of "hello
    // world".
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 11u);
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), 0u);

    char buf[32] = {};
    DWORD n = 99;
    ASSERT_TRUE(ReadFile(h.get(), buf, 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(std::string(buf, n), "hello");
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 5u);
    // Five back from the end: 11 - 5 = 6, where "world" starts.
    EXPECT_EQ(SetFilePointer(h.get(), -5, nullptr, FILE_END), 6u);
    // 32 bytes are asked for and 5 are left. A short read is a success, and n tells how much of
    // buf is new.
    ASSERT_TRUE(ReadFile(h.get(), buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");

    // At the end a read succeeds with nothing.
    n = 99;
    EXPECT_TRUE(ReadFile(h.get(), buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);

    // A position before the start is refused and the position kept.
    for (auto [dist, method] :
         {std::pair<LONG, DWORD>{-1, FILE_BEGIN}, {-12, FILE_CURRENT}, {-12, FILE_END}}) {
        SetLastError(0);
        // Position and end are both 11 here, so each of the three moves would land on -1: 0 - 1,
        // 11 - 12 and 11 - 12.
        EXPECT_EQ(SetFilePointer(h.get(), dist, nullptr, method), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    }
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 11u);

    // Beyond the end: a write there fills the gap with zeros.
    EXPECT_EQ(SetFilePointer(h.get(), 20, nullptr, FILE_BEGIN), 20u);
    ASSERT_TRUE(writeText(h.get(), "!"));
    h.close();
    // The gap runs from 11 up to 20, so 9 zero bytes come before the "!" and the file has 21
    // bytes.
    EXPECT_EQ(readFile("rw"), std::string("hello world") + std::string(9, '\0') + "!");
}

TEST_F(Files, PositionsNearFourGigabytes) {
    ScopedHandle h(openFile(path("far"), RW, 0, CREATE_NEW));
    ASSERT_TRUE(h.valid());
    // Positions may lie far past the end without writing anything.
    EXPECT_EQ(SetFilePointer(h.get(), 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    // The distance is a signed LONG, at most 0x7FFFFFFF, so getting near 4 GiB takes two moves:
    // 0x7FFFFFFF + 0x7FFFFFFF = 0xFFFFFFFE.
    EXPECT_EQ(SetFilePointer(h.get(), 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    // 0xFFFFFFFF is a position too; the last error tells it from a failure.
    SetLastError(77);
    EXPECT_EQ(SetFilePointer(h.get(), 1, nullptr, FILE_CURRENT), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // With a high part the position goes on past 4 GiB.
    LONG high = 0;
    // 0xFFFFFFFF + 1 is 0x100000000: the low half is returned as 0 and the high half comes back as
    // 1.
    EXPECT_EQ(SetFilePointer(h.get(), 1, &high, FILE_CURRENT), 0u);
    EXPECT_EQ(high, 1);
    // The high part is input as well as output. With the 1 left in it, the next move would go to
    // 0x10000000A instead of 10.
    high = 0;
    EXPECT_EQ(SetFilePointer(h.get(), 10, &high, FILE_BEGIN), 10u);
    if (!isOwnPlatform())
        return; // emulators move past 4 GiB even without a high part
    ASSERT_EQ(SetFilePointer(h.get(), 0x7FFFFFFF, nullptr, FILE_CURRENT), 0x80000009u);
    // 0x80000009 + 0x7FFFFFEF = 0xFFFFFFF8, eight short of 4 GiB, so the next move of 8 is the
    // smallest that no longer fits in 32 bits. Without a high part to carry the rest it is
    // refused, and the position stays.
    ASSERT_EQ(SetFilePointer(h.get(), 0x7FFFFFEF, nullptr, FILE_CURRENT), 0xFFFFFFF8u);
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h.get(), 8, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 0xFFFFFFF8u);
}

TEST_F(Files, FilesBeyondTwoGigabytes) {
    // A sparse file of 3 GiB with one byte at its end.
    const std::filesystem::path p = dir_ / "large";
    writeFile("large", "");
    std::error_code ec;
    // The overload with an error code lets a file system that cannot hold such a size skip the
    // test instead of throwing.
    std::filesystem::resize_file(p, 0xC0000000ull, ec);
    if (ec)
        GTEST_SKIP() << "no room for a sparse 3 GiB file: " << ec.message();
    ScopedHandle h(openFile(path("large"), RW, 0, OPEN_EXISTING));
    ASSERT_TRUE(h.valid()) << GetLastError();
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_END), 0xC0000000u);
    ASSERT_TRUE(writeText(h.get(), "Z"));
    // The write left the position at 0xC0000001, so two back is the last zero of the sparse part,
    // followed by the "Z".
    EXPECT_EQ(SetFilePointer(h.get(), -2, nullptr, FILE_CURRENT), 0xBFFFFFFFu);
    // Filled with ones, so the zero expected in buf[0] can only have come from the read.
    char buf[4] = {1, 1, 1, 1};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h.get(), buf, sizeof buf, &n, nullptr));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'Z');
}

TEST_F(Files, HandleRightsAndDeadHandles) {
    writeFile("data", "xyz");
    char buf[8];
    // Not zero, so that the check after the refused write shows the call cleared the count.
    DWORD n = 5;
    {
        // Both handles share reading and writing, so they can be open together and the refusals
        // below come from each handle's own access. The block closes them before the next open,
        // which shares nothing.
        ScopedHandle ro(openFile(path("data"), R, SRW, OPEN_EXISTING));
        ASSERT_TRUE(ro.valid());
        SetLastError(0);
        EXPECT_FALSE(WriteFile(ro.get(), "a", 1, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(n, 0u);
        ScopedHandle wo(openFile(path("data"), W, SRW, OPEN_EXISTING));
        ASSERT_TRUE(wo.valid());
        SetLastError(0);
        EXPECT_FALSE(ReadFile(wo.get(), buf, sizeof buf, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    ScopedHandle h(openFile(path("data"), RW, 0, OPEN_EXISTING));
    ASSERT_TRUE(h.valid());
    // The raw value is kept because close() makes h forget it. Nothing may be opened from here to
    // the end of the test, as a new handle could be given the same value and the dead one would
    // seem alive.
    HANDLE dead = h.get();
    EXPECT_TRUE(h.close());
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(dead));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(ReadFile(dead, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(WriteFile(dead, "a", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(dead, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Files, DeleteFile) {
    std::filesystem::create_directory(dir_ / "folder");
    struct Case {
        const char* lpszName;
        DWORD dwError;
    };
    for (const Case& c :
         {Case{"missing", ERROR_FILE_NOT_FOUND}, Case{"nofolder/missing", ERROR_PATH_NOT_FOUND},
          Case{"folder", ERROR_ACCESS_DENIED}}) {
        SetLastError(0);
        EXPECT_FALSE(DeleteFileA(path(c.lpszName).c_str())) << c.lpszName;
        EXPECT_EQ(GetLastError(), c.dwError) << c.lpszName;
    }

    writeFile("plain", "x");
    EXPECT_TRUE(DeleteFileA(path("plain").c_str()));
    EXPECT_FALSE(exists("plain"));

    // An open file goes only when its opener shares deletion.
    writeFile("open", "x");
    {
        ScopedHandle h(openFile(path("open"), R, SRW, OPEN_EXISTING));
        ASSERT_TRUE(h.valid());
        SetLastError(0);
        EXPECT_FALSE(DeleteFileA(path("open").c_str()));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    {
        // The deletion succeeds while the handle is still open, but Windows may keep the name
        // until the last handle closes. That is why existence is checked only after this block.
        ScopedHandle h(openFile(path("open"), R, SRW | FILE_SHARE_DELETE, OPEN_EXISTING));
        ASSERT_TRUE(h.valid());
        EXPECT_TRUE(DeleteFileA(path("open").c_str()));
    }
    EXPECT_FALSE(exists("open"));
}

TEST_F(Files, InjectedFaults) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real platform cannot fail on request";
    ScopedHandle h(openFile(path("f"), RW, 0, CREATE_NEW));
    ASSERT_TRUE(h.valid());
    ASSERT_TRUE(writeText(h.get(), "abc"));

    // The second write fails, the one after succeeds; a failed call does
    // nothing.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_WRITE, 2, ERROR_DISK_FULL));
    // Each kind of call has its own count: the writes below do not use up the seek's, and the
    // first seek after this fails.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_SEEK, 1, ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(writeText(h.get(), "d"));
    DWORD n = 7;
    EXPECT_FALSE(WriteFile(h.get(), "e", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The fault is spent after one failure, so this seek works. It finds 4, the end of "abcd":
    // neither the failed write nor the failed seek moved the position.
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 4u) << "the seek did nothing";
    EXPECT_TRUE(writeText(h.get(), "f"));

    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_READ, 1, ERROR_READ_FAULT));
    ASSERT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), 0u);
    char buf[8];
    EXPECT_FALSE(ReadFile(h.get(), buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    // The failed read left the position at 0, so the whole file comes back. "e" is missing from
    // it, and "f" went right after "d".
    EXPECT_EQ(readAll(h.get()), "abcdf");

    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_OPEN, 1, ERROR_SHARING_VIOLATION));
    EXPECT_EQ(openFile(path("g"), RW, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // An open that fails on request must not leave behind the file that CREATE_NEW would have
    // made.
    EXPECT_FALSE(exists("g"));

    // Armed and then cleared: nothing fails.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_WRITE, 1, ERROR_WRITE_FAULT));
    // Asking whether a fault is armed does not use it up; only the clearing below removes it.
    EXPECT_TRUE(platformTestFaultArmed(PLATFORM_FAULT_WRITE));
    platformTestClearFaults();
    EXPECT_FALSE(platformTestFaultArmed(PLATFORM_FAULT_WRITE));
    EXPECT_TRUE(writeText(h.get(), "g"));
}
