// Growable buffers: sizes, growth arithmetic, content kept and zeros
// added, and the state after a failed growth.
#include "lib/ktsync/expbuff.h"
#include "support_fixture.h"

#include <cstring>

namespace {

// These tests drive a growable buffer through init, reserve, clear and release, and the raw block
// growth beneath it. The first helpers fill a buffer with a known nonzero pattern, so that after a
// growth the old bytes can be told from the added zeros. Later tests push lengths near the 32-bit
// limit or arrange a failed allocation, reallocation or lock. They then expect a buffer without a
// block, which the memory check turns into memFullErr. The reserve call still answers 1 in those
// cases, so the handle, not the result, tells a caller whether there is memory.
bool allZero(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// The pattern runs from 1 to 251 and starts again: index 250 holds 251, index 251 holds 1. It has
// no zero byte, so a zeroed byte can't pass for a kept one.
void fill(GrowBuffer& b) {
    for (uint32_t i = 0; i < b.lCapacity; ++i)
        b.lpData[i] = static_cast<char>(i % 251 + 1);
}

// After a growth, n has to be the old capacity: the added tail is zero and would fail the
// comparison.
bool keptFill(const GrowBuffer& b, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (b.lpData[i] != static_cast<char>(i % 251 + 1))
            return false;
    }
    return true;
}

// The reserve and the grow step are left out, so this fits every state without a block, whatever
// those two fields hold.
bool isEmpty(const GrowBuffer& b) {
    return b.hBlock == nullptr && b.lpData == nullptr && b.lCapacity == 0;
}

TEST_F(SupportTest, InitGivesTheAskedCapacity) {
    GrowBuffer b;
    // Garbage in each field shows that init sets them itself and doesn't depend on a zeroed
    // struct.
    std::memset(&b, 0x5A, sizeof b);
    SetLastError(ERROR_ACCESS_DENIED);
    gbinit(&b, 32000);
    ASSERT_NE(b.hBlock, nullptr);
    ASSERT_NE(b.lpData, nullptr);
    EXPECT_EQ(b.lCapacity, 32000u);
    EXPECT_EQ(b.lReserve, 256u);
    EXPECT_EQ(b.lGrowStep, 1024u);
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(b.hBlock, &guard, "delimfae", 1); }), 0);
    fill(b); // the whole capacity is writable
    gbrelease(&b);
    EXPECT_TRUE(isEmpty(b));
    EXPECT_EQ(b.lReserve, 0u);
}

TEST_F(SupportTest, ReserveGrowsByTheLengthPlus1280) {
    GrowBuffer b;
    gbinit(&b, 32000);
    fill(b);
    const MemHandle hBefore = b.hBlock;
    // Growth starts when n + 256 exceeds the capacity. Here 31744 + 256 is exactly 32000, so the
    // block stays; one byte more makes the next call grow.
    EXPECT_EQ(gbreserve(&b, 32000 - 256), 0);
    EXPECT_EQ(b.hBlock, hBefore);
    EXPECT_EQ(b.lCapacity, 32000u);

    EXPECT_EQ(gbreserve(&b, 32000 - 255), 1);
    ASSERT_NE(b.lpData, nullptr);
    // The old capacity is part of the sum: 32000 + 31745 + 1280 = 65025.
    EXPECT_EQ(b.lCapacity, 32000u + (32000 - 255) + 1280);
    // The capacity field has to match the real size of the block, since callers write up to it.
    EXPECT_EQ(memlength(b.hBlock), b.lCapacity);
    EXPECT_TRUE(keptFill(b, 32000));
    EXPECT_TRUE(allZero(b.lpData + 32000, b.lCapacity - 32000));
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(b.hBlock, &guard, "delimfae", 1287); }), 0);
    // Still locked: the data address is good for writing.
    b.lpData[b.lCapacity - 1] = 'z';
    gbrelease(&b);
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(SupportTest, FirstReserveCreatesTheBlock) {
    for (uint32_t n : {0u, 1u, 5000u}) {
        GrowBuffer b = {};
        EXPECT_EQ(gbreserve(&b, n), 1);
        ASSERT_NE(b.lpData, nullptr);
        EXPECT_EQ(b.lCapacity, n + 1280);
        EXPECT_EQ(b.lReserve, 256u);
        EXPECT_EQ(b.lGrowStep, 1024u);
        // A second call with the same n finds n + 1280 bytes, more than the n + 256 it needs, and
        // leaves the block alone.
        EXPECT_EQ(gbreserve(&b, n), 0);
        gbrelease(&b);
    }
}

// A text growing a byte at a time reallocates a number of times
// logarithmic in its length.
TEST_F(SupportTest, ByteAtATimeGrowthIsRare) {
    GrowBuffer b;
    gbinit(&b, 32000);
    int growths = 0;
    uint32_t expected = 32000;
    for (uint32_t n = 0; n <= 1000000; ++n) {
        if (gbreserve(&b, n)) {
            ++growths;
            // The growths come at n = 31745, 64770, 130820, 262920 and 527120. The last gives a
            // capacity of 1055775, which lasts past the end of the loop.
            expected += n + 1280;
            ASSERT_EQ(b.lCapacity, expected);
        }
        // Holds after each call, whether it grew or not: at least 256 bytes stay free beyond n.
        ASSERT_GE(b.lCapacity, n + 256);
    }
    EXPECT_EQ(growths, 5);
    gbrelease(&b);
}

TEST_F(SupportTest, ClearAndReleaseWithoutBlockChangeNothing) {
    GrowBuffer b = {};
    gbclear(&b);
    gbrelease(&b);
    EXPECT_TRUE(isEmpty(b));
    GrowBuffer c;
    gbinit(&c, 100);
    gbrelease(&c);
    // The first release leaves the handle null, so the second has no block to free and raises no
    // dialog.
    gbrelease(&c);
    EXPECT_TRUE(isEmpty(c));
    EXPECT_TRUE(dialogs.boxes().empty());
}

TEST_F(SupportTest, ClearZeroesTheWholeCapacity) {
    GrowBuffer b;
    gbinit(&b, 3000);
    // 3000 + 256 is over the capacity of 3000, so this grows to 7280 bytes and the clear has to
    // cover the added part too.
    ASSERT_EQ(gbreserve(&b, 3000), 1);
    fill(b);
    gbclear(&b);
    EXPECT_EQ(b.lCapacity, 3000u + 3000 + 1280);
    EXPECT_TRUE(allZero(b.lpData, b.lCapacity));
    gbrelease(&b);
}

TEST_F(SupportTest, ExpbuffAddsZeroBytes) {
    MemHandle h = memnew(3);
    std::memcpy(memlock(h), "abc", 3);
    memunlock(h);
    // The result replaces h, because growing may move the block to another handle. Adding 0 bytes
    // is valid and keeps the length.
    h = expbuff(h, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(memlength(h), 3u);
    // A stale error code, to show that a successful growth resets it to 0.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    h = expbuff(h, 5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(memlength(h), 8u);
    const char* p = static_cast<const char*>(memlock(h));
    // The explicit length of 8 is needed: a string built from the pointer alone would end at the
    // first zero byte.
    EXPECT_EQ(std::string(p, 8), std::string("abc\0\0\0\0\0", 8));
    memunlock(h);
    memfree(h);
}

TEST_F(SupportTest, ExpbuffBeyondTheLimitIsRefusedQuietly) {
    const MemHandle h = memnew(10);
    // With the 10 bytes already there, the total is 0x7FFFFFFB. The next request, 0xFFFFFFFF,
    // would wrap to 9 if added in 32 bits.
    EXPECT_EQ(expbuff(h, 0x7FFFFFFEu - 4 - 10 + 1), nullptr);
    EXPECT_EQ(expbuff(h, 0xFFFFFFFFu), nullptr);
    EXPECT_TRUE(dialogs.boxes().empty());
    // A refusal leaves the old block intact and still owned by the caller, who frees it.
    EXPECT_EQ(memlength(h), 10u);
    memfree(h);
}

TEST_F(SupportTest, ExpbuffOfNullHandle) {
    EXPECT_EQ(expbuff(nullptr, 10), nullptr);
    // Each failed check only shows its dialog and the call runs on, so one null handle yields four
    // dialogs, in this order.
    EXPECT_EQ(dialogs.expressions(),
              (std::vector<std::string>{"theHdl != NULL@34", "h != NULL@130", "pb != NULL@133",
                                        "hNew != NULL@41"}));
    EXPECT_EQ(dialogs.boxes()[0].text,
              DialogCapture::expected("theHdl != NULL", "LIB\\KTSYNC\\expbuff", 34));
}

// A length near the top of the unsigned range must not wrap into a small
// request: the buffer ends without a block, and the memory check stops
// the call.
TEST_F(SupportTest, HugeReserveLeavesNoBlock) {
    // In 32 bits, 0xFFFFFF00 + 256 wraps to 0 and would seem to fit, and 0xFFFFFFFF + 1280 wraps
    // to 1279. 0x7FFFFFFF doesn't wrap, but is too large to grant.
    for (uint32_t n : {0xFFFFFFFFu, 0xFFFFFF00u, 0x7FFFFFFFu}) {
        GrowBuffer b;
        gbinit(&b, 32000);
        dialogs.clear();
        EXPECT_EQ(gbreserve(&b, n), 1) << n;
        EXPECT_TRUE(isEmpty(b)) << n;
        EXPECT_EQ(unwindStatus([&] { checkMemHandle(b.hBlock, &guard, "delimfae", 1287); }),
                  memFullErr);

        GrowBuffer fresh = {};
        EXPECT_EQ(gbreserve(&fresh, n), 1) << n;
        EXPECT_TRUE(isEmpty(fresh)) << n;
    }
}

TEST_F(SupportTest, RefusedGrowthLeavesNoBlock) {
    REQUIRE_FAULTS();
    GrowBuffer b;
    gbinit(&b, 1000);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_REALLOC, 1, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(gbreserve(&b, 5000), 1);
    EXPECT_TRUE(isEmpty(b));
    EXPECT_EQ(dialogs.expressions(),
              (std::vector<std::string>{"hNew != NULL@41", "h != NULL@62", "p != NULL@66",
                                        "h != NULL@130", "pb != NULL@133"}));
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(b.hBlock, &guard, "delimfae", 1287); }),
              memFullErr);
    ASSERT_EQ(reports().size(), 1u);
    // Kind 2 marks the memory check's report; the file status check reports kind 1.
    EXPECT_EQ(reports()[0].report.lKind, 2);
}

TEST_F(SupportTest, GrownBlockThatCannotBeLockedLeavesNoBlock) {
    REQUIRE_FAULTS();
    GrowBuffer b;
    // Init takes its own lock before the fault is armed, so that lock doesn't count towards the
    // numbers below.
    gbinit(&b, 1000);
    // Locks: expbuff's measure, expbuff's grown block.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 2, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(gbreserve(&b, 5000), 1);
    EXPECT_TRUE(isEmpty(b));
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(b.hBlock, &guard, "delimfae", 1287); }),
              memFullErr);

    // The buffer's own lock of the grown block.
    gbinit(&b, 1000);
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 3, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(gbreserve(&b, 5000), 1);
    EXPECT_TRUE(isEmpty(b));
}

TEST_F(SupportTest, InitWithoutMemory) {
    REQUIRE_FAULTS();
    // Left uninitialised on purpose: a failed init still has to write null and 0 into the fields
    // that isEmpty reads.
    GrowBuffer b;
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_ALLOC, 1, ERROR_NOT_ENOUGH_MEMORY));
    gbinit(&b, 32000);
    EXPECT_TRUE(isEmpty(b));
    EXPECT_EQ(unwindStatus([&] { checkMemHandle(b.hBlock, &guard, "delimfae", 562); }), memFullErr);
}

} // namespace
