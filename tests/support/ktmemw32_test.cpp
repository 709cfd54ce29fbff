// Movable memory blocks: layout, limits, growth, the last-error value and
// the behaviour after each assertion.
#include "lib/ktsync/jumperrs.h"
#include "lib/ktutil/ktmemw32.h"
#include "support_fixture.h"

#include <cstring>

namespace {

// Works on movable blocks that hold a four-byte length followed by the data, using both the
// library's calls and the raw Global functions to check one against the other. A block is made
// with memnew, filled under memlock, grown with memappend and given back with memfree. When
// memappend succeeds its result replaces the handle; when it gives null the old handle stays valid
// and still has to be freed. Failures are forced through injected platform faults, and the
// assertions raised on the way are compared as expression and source line. This path appears in
// those dialogs.
const std::string MEM_PATH = "LIB\\KTUTIL\\ktmemw32";

// Reads the length through GlobalLock, without memlength, so that a fault in memlength cannot hide
// a wrong length word. The lock is released again before returning.
uint32_t rawLengthWord(MemHandle h) {
    const void* p = GlobalLock(h);
    uint32_t len = 0;
    std::memcpy(&len, p, sizeof len);
    GlobalUnlock(h);
    return len;
}

// Takes the length before locking and copies exactly that many bytes, so zero bytes inside the
// data survive. The handle must be valid, and no lock is left behind.
std::string dataOf(MemHandle h) {
    const uint32_t len = memlength(h);
    const char* p = static_cast<const char*>(memlock(h));
    std::string s(p, len);
    memunlock(h);
    return s;
}

// The caller owns the block and must free it. It comes back unlocked, so it may be grown or moved
// at once.
MemHandle blockWith(const std::string& bytes) {
    const MemHandle h = memnew(static_cast<int32_t>(bytes.size()));
    std::memcpy(memlock(h), bytes.data(), bytes.size());
    memunlock(h);
    return h;
}

// Two different small seeds differ at every index, so swapped or overlapping pieces are noticed:
// seed 1 gives 1, 8, 15 and seed 2 gives 2, 9, 16. The bytes repeat after 256.
std::string pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
    return s;
}

TEST_F(SupportTest, BlockLayoutIsLengthWordThenData) {
    // Size 0 is a legal block of just the length word, four bytes in all.
    for (int32_t size : {0, 1, 184, 32000}) {
        const MemHandle h = memnew(size);
        ASSERT_NE(h, nullptr) << size;
        EXPECT_EQ(GlobalSize(h), static_cast<SIZE_T>(size) + 4) << size;
        EXPECT_EQ(rawLengthWord(h), static_cast<uint32_t>(size));
        char* raw = static_cast<char*>(GlobalLock(h));
        // Taken while the raw lock is still held: an unlocked movable block could change its
        // address between the two, and the difference of 4 would mean nothing.
        char* data = static_cast<char*>(memlock(h));
        EXPECT_EQ(data, raw + 4) << size;
        memunlock(h);
        GlobalUnlock(h);
        EXPECT_EQ(memlength(h), static_cast<uint32_t>(size));
        memfree(h);
    }
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(SupportTest, NegativeSizeIsRefusedWithItsDialog) {
    EXPECT_EQ(memnew(-1), nullptr);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"lSize >= 0@28"});
    EXPECT_EQ(dialogs.boxes()[0].text, DialogCapture::expected("lSize >= 0", MEM_PATH, 28));
}

// Successful allocation, growth and measuring leave no earlier error.
TEST_F(SupportTest, SuccessClearsLastError) {
    // A stale error left in place would make checkMemHandle treat a good handle as a failure.
    SetLastError(ERROR_FILE_NOT_FOUND);
    MemHandle h = memnew(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), 0u);

    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(memlength(h), 8u);
    EXPECT_EQ(GetLastError(), 0u);

    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    // Growth may give another handle, so the result has to be kept in place of the old one.
    h = memappend("abc", h, 3);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // So the memory check passes the handle.
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(h, &guard, "delimfae", 1); }), 0);
    memfree(h);
}

TEST_F(SupportTest, AppendsGoBehindTheDataInOrder) {
    const std::string first = pattern(184, 1), a = pattern(184, 2), b = pattern(184, 3);
    MemHandle h = blockWith(first);
    h = memappend(a.data(), h, 184);
    ASSERT_NE(h, nullptr);
    h = memappend(b.data(), h, 184);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(memlength(h), 552u);
    // Three pieces of 184 bytes are 552, plus the length word.
    EXPECT_EQ(GlobalSize(h), SIZE_T{556});
    EXPECT_EQ(dataOf(h), first + a + b);
    memfree(h);
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(SupportTest, AppendOfNothingKeepsTheBlock) {
    const std::string content = pattern(40, 5);
    MemHandle h = blockWith(content);
    h = memappend(content.data(), h, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(dataOf(h), content);
    memfree(h);
}

// Beyond 0x7FFFFFFE bytes in all: refused at once, without a dialog and
// without touching the heap.
TEST_F(SupportTest, AppendBeyondTheLimitIsRefusedQuietly) {
    const std::string content = pattern(10, 9);
    const MemHandle h = blockWith(content);
    const char one = 'x';
    // With 4 + 10 bytes in use, the first length is one more than still fits and brings the total
    // to 0x7FFFFFFF. The second would overflow a signed 32-bit sum. The source is a single byte,
    // so the refusal must come before any copying.
    for (int32_t l : {int32_t(0x7FFFFFFE - 4 - 10 + 1), int32_t(0x7FFFFFFF)}) {
        EXPECT_EQ(memappend(&one, h, l), nullptr) << l;
    }
    EXPECT_TRUE(dialogs.boxes().empty());
    EXPECT_EQ(dataOf(h), content);
    EXPECT_EQ(GlobalSize(h), SIZE_T{14});
    memfree(h);
}

// What each null argument does once its dialog has been answered: no
// heap call through a null handle, nothing read from a null source.
TEST_F(SupportTest, NullArgumentsAfterIgnore) {
    struct Case {
        const char* name;
        void (*run)();
        std::vector<std::string> dialogs;
    };
    // The lists show how far each function runs on after Ignore. memappend passes its null handle
    // to memlength, which adds its own two dialogs, and then ends at the missing new block. The
    // lambdas capture nothing, as plain function pointers require, so the dialogs are examined in
    // the loop below.
    static const Case cases[] = {
        {"memlock", [] { EXPECT_EQ(memlock(nullptr), nullptr); }, {"h != NULL@62", "p != NULL@66"}},
        {"memlength",
         [] { EXPECT_EQ(memlength(nullptr), 0u); },
         {"h != NULL@130", "pb != NULL@133"}},
        {"memunlock", [] { memunlock(nullptr); }, {"h != NULL@52"}},
        {"memfree", [] { memfree(nullptr); }, {"h != NULL@79"}},
        {"memappend",
         [] { EXPECT_EQ(memappend("abc", nullptr, 3), nullptr); },
         {"h != NULL@95", "h != NULL@130", "pb != NULL@133", "hNew != NULL@103"}},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        c.run();
        EXPECT_EQ(dialogs.expressions(), c.dialogs) << c.name;
        for (const CapturedDialog& box : dialogs.boxes())
            EXPECT_NE(box.text.find("in File:  " + MEM_PATH + "\r"), std::string::npos) << c.name;
    }
}

TEST_F(SupportTest, AppendFromNullOrNegativeLeavesTheBlock) {
    const std::string content = pattern(16, 4);
    const MemHandle h = blockWith(content);
    EXPECT_EQ(memappend(nullptr, h, 4), nullptr);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"d != NULL@96"});
    dialogs.clear();
    EXPECT_EQ(memappend("abcd", h, -4), nullptr);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"l >= 0@97"});
    EXPECT_EQ(dataOf(h), content);
    // 16 data bytes and the length word: neither refused call resized the block.
    EXPECT_EQ(GlobalSize(h), SIZE_T{20});
    memfree(h);
}

TEST_F(SupportTest, LockedBlockCanBeFreed) {
    const MemHandle h = memnew(100);
    ASSERT_NE(memlock(h), nullptr);
    // Freed with one lock still held, which must raise no assertion.
    memfree(h);
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(SupportTest, LocksNest) {
    const MemHandle h = memnew(4);
    char* p1 = static_cast<char*>(memlock(h));
    char* p2 = static_cast<char*>(memlock(h));
    // The first lock keeps the block in place, so the second gives the same address.
    EXPECT_EQ(p1, p2);
    memunlock(h);
    std::memcpy(p1, "wxyz", 4); // still locked once
    memunlock(h);
    EXPECT_EQ(dataOf(h), "wxyz");
    memfree(h);
}

// Out of memory: null, and the memory check reports memFullErr.
TEST_F(SupportTest, AllocationFailureIsReportedByTheCheck) {
    REQUIRE_FAULTS();
    // Count 1 makes the next allocation fail, so nothing that allocates a block may stand between
    // this and memnew.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_ALLOC, 1, ERROR_NOT_ENOUGH_MEMORY));
    const MemHandle h = memnew(64);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY});
    // Removes what memnew itself raised, leaving only the check's dialog for the comparison at the
    // end.
    dialogs.clear();
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(h, &guard, "delimfae", 321); }), memFullErr);
    const auto got = reports();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].report.lKind, 2);
    EXPECT_EQ(got[0].report.lStatus, memFullErr);
    EXPECT_EQ(got[0].report.lSysError, DWORD{ERROR_NOT_ENOUGH_MEMORY});
    EXPECT_STREQ(got[0].szSourceFile, "delimfae");
    EXPECT_EQ(got[0].report.lSourceLine, 321);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"hMem != NULL@141"});
}

TEST_F(SupportTest, RefusedGrowthKeepsTheOldBlock) {
    REQUIRE_FAULTS();
    const std::string content = pattern(32, 6);
    const MemHandle h = blockWith(content);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_REALLOC, 1, ERROR_NOT_ENOUGH_MEMORY));
    // The null result must not overwrite h, which is still the only way to reach the old block.
    EXPECT_EQ(memappend("more", h, 4), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_MEMORY});
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"hNew != NULL@103"});
    EXPECT_EQ(dataOf(h), content);
    memfree(h);
}

// A new block that cannot be locked is not handed out.
TEST_F(SupportTest, NewBlockThatCannotBeLockedIsFreed) {
    REQUIRE_FAULTS();
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 1, ERROR_INVALID_HANDLE));
    // memnew has to lock the new block to write its length, and that is the lock that fails.
    EXPECT_EQ(memnew(16), nullptr);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"p != NULL@36"});
}

// A grown block that cannot be locked: null, and the block reads as it
// did (its length word was not written).
TEST_F(SupportTest, GrownBlockThatCannotBeLocked) {
    REQUIRE_FAULTS();
    const std::string content = pattern(24, 8);
    const MemHandle h = blockWith(content);
    // The first lock is memlength's, the second the grown block's.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 2, ERROR_INVALID_HANDLE));
    EXPECT_EQ(memappend("tail", h, 4), nullptr);
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"pb != NULL@108"});
    // The length word still says 24, so the four bytes asked for do not show.
    EXPECT_EQ(dataOf(h), content);
    memfree(h);
}

TEST_F(SupportTest, LockFailureMeasuresZero) {
    REQUIRE_FAULTS();
    // Made before the fault is arranged, because memnew locks the block too and would use the
    // fault up.
    const MemHandle h = memnew(24);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 1, ERROR_INVALID_HANDLE));
    // Cleared so that the error found below can only come from the failed lock. An empty block
    // also measures 0, and the last error is what tells the two apart.
    SetLastError(0);
    EXPECT_EQ(memlength(h), 0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_EQ(dialogs.expressions(), std::vector<std::string>{"pb != NULL@133"});
    memfree(h);
}

} // namespace
