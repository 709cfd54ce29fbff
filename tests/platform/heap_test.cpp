// The global heap: movable blocks, their locks, growth and checked handles.
#include "platform_test_support.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Exercises the global heap through handles: a block is filled with bytes counting up from a seed,
// put through resizing, locking or freeing, and then compared with the same pattern. Pointers are
// good only while the block is locked, so the helpers lock, work and unlock, leaving the lock
// count as they found it. Tests that rely on where blocks move, on handle values not coming back
// or on injected faults run only on our own layer, while the others also hold for the real heap.
HGLOBAL allocFilled(size_t n, unsigned char seed) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    EXPECT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_NE(p, nullptr);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(seed + i);
    GlobalUnlock(h);
    return h;
}

// Needs the seed used for filling, and an n no larger than the part that survived resizing. Bytes
// wrap at 256, so seed 200 gives 0 at i = 56. A mismatch ends the loop but still reaches the
// unlock; a handle that cannot be locked gives false.
bool holdsPattern(HGLOBAL h, size_t n, unsigned char seed) {
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    if (!p)
        return false;
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i)
        ok = p[i] == static_cast<unsigned char>(seed + i);
    GlobalUnlock(h);
    return ok;
}

} // namespace

TEST(GlobalHeap, LocksNestAndUnlockAnswersAsWindows) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(h, nullptr);
    void* p1 = GlobalLock(h);
    void* p2 = GlobalLock(h);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1, p2);
    EXPECT_NE(p1, static_cast<void*>(h)) << "a movable block's handle is not its address";

    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    SetLastError(1234);
    // False has two meanings here, told apart by the last error: ERROR_SUCCESS when this call
    // released the last lock, ERROR_NOT_LOCKED when there was none. 1234 shows that the value is
    // really cleared.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the last unlock clears the last error";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHeap, SizeAndZeroInit) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 1000u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHeap, BlocksBeyondTheAddressSpaceAreRefused) {
    SetLastError(0);
    // 0xFFFFFFF0 is only 16 bytes short of 4 GiB.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFF0u), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HGLOBAL h = allocFilled(16, 9);
    SetLastError(0);
    // A failed resize returns null but leaves the old block alive under h. Storing the result in h
    // would lose the block.
    EXPECT_EQ(GlobalReAlloc(h, 0xFFFFFFF0u, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalSize(h), 16u);
    EXPECT_TRUE(holdsPattern(h, 16, 9));
    GlobalFree(h);
}

TEST(GlobalHeap, ReAllocKeepsHandleAndContent) {
    HGLOBAL h = allocFilled(64, 7);
    // Kept only to compare addresses later; once unlocked, the block may move and this pointer
    // must not be followed.
    void* before = GlobalLock(h);
    GlobalUnlock(h);

    // Growing (with zeros for the new part), then shrinking.
    EXPECT_EQ(GlobalReAlloc(h, 100000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 100000u);
    EXPECT_TRUE(holdsPattern(h, 64, 7));
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // Starts at 64, the first byte past the old content, since zeroing applies only to the part
    // that was added.
    for (size_t i = 64; i < 100000; ++i)
        ASSERT_EQ(p[i], 0) << i;
    if (isOwnPlatform()) {
        EXPECT_NE(static_cast<void*>(p), before) << "an unlocked block moves when it is grown";
    }
    GlobalUnlock(h);

    EXPECT_EQ(GlobalReAlloc(h, 10, 0), h);
    EXPECT_EQ(GlobalSize(h), 10u);
    EXPECT_TRUE(holdsPattern(h, 10, 7));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHeap, OwnLayerMovesEveryReAllocOfAnUnlockedBlock) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real heap decides where a block goes";
    HGLOBAL h = allocFilled(32, 1);
    // The same size, a smaller one and a larger one must each move the block. The step to 16 cuts
    // the content, and growing to 40 does not bring it back, so only 16 bytes are compared
    // afterwards.
    for (SIZE_T size : {32u, 16u, 40u}) {
        void* before = GlobalLock(h);
        GlobalUnlock(h);
        ASSERT_EQ(GlobalReAlloc(h, size, GMEM_MOVEABLE), h);
        void* after = GlobalLock(h);
        GlobalUnlock(h);
        EXPECT_NE(after, before) << size;
    }
    EXPECT_TRUE(holdsPattern(h, 16, 1));

    // Without moving, content and handle stay all the same.
    platformTestSetMovingRealloc(false);
    EXPECT_EQ(GlobalReAlloc(h, 4000, GMEM_MOVEABLE), h);
    // Switched back at once because ReAllocKeepsHandleAndContent expects growth to move the block.
    // The resize above uses EXPECT, so a failure there still reaches this line.
    platformTestSetMovingRealloc(true);
    EXPECT_TRUE(holdsPattern(h, 16, 1));
    GlobalFree(h);
}

TEST(GlobalHeap, LockedBlockIsResizedOnlyInPlace) {
    HGLOBAL h = allocFilled(64, 3);
    // This lock is held until after the large growth, so p must stay the block's address
    // throughout.
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    // Shrinking fits in place.
    EXPECT_EQ(GlobalReAlloc(h, 32, 0), h);
    // Locking again is how the address is asked for. It raises the count to 2, and the unlock
    // after it brings it back to 1.
    EXPECT_EQ(GlobalLock(h), p);
    GlobalUnlock(h);
    // A large growth cannot be made in place: refused, block unchanged.
    SetLastError(0);
    HGLOBAL r = GlobalReAlloc(h, 1 << 20, 0);
    // Both outcomes are allowed: growth to 1 MiB may succeed if the address stays, or fail if the
    // size stays 32. In either case the first 32 bytes must survive.
    if (r) {
        EXPECT_EQ(r, h);
        EXPECT_EQ(GlobalLock(h), p) << "a locked block must not move";
        GlobalUnlock(h);
    } else {
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(GlobalSize(h), 32u);
    }
    GlobalUnlock(h);
    EXPECT_TRUE(holdsPattern(h, 32, 3));
    GlobalFree(h);
}

TEST(GlobalHeap, LockedBlockCanBeFreed) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(GlobalLock(h), nullptr);
    // Null means success, even with a lock still outstanding.
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHeap, FreedHandleIsRefused) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GlobalFree(h), nullptr);

    SetLastError(0);
    // Each call has its own failure value: null, false, 0, null, and for GlobalFree the handle
    // itself. The last error is reset each time so that every call has to report the bad handle
    // anew.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(h, 200, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(GlobalFree(h), h) << "a failed free answers the handle";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GlobalHeap, OwnLayerRefusesMadeUpAndStaleHandles) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real heap may hand a freed handle value out again at once";
    HGLOBAL stale = GlobalAlloc(GMEM_MOVEABLE, 8);
    GlobalFree(stale);
    // Many blocks later the old value is still no handle.
    std::vector<HGLOBAL> blocks;
    // Each odd pass frees the block made just before it, so i = 1 frees block 0. Freed slots thus
    // keep turning up while new handles are made, and the odd-numbered blocks live on until the
    // loop below frees them.
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
        ASSERT_NE(blocks.back(), stale);
        if (i % 2)
            GlobalFree(blocks[static_cast<size_t>(i) - 1]);
    }
    EXPECT_EQ(GlobalLock(stale), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    for (size_t i = 1; i < blocks.size(); i += 2)
        GlobalFree(blocks[i]);

    // Values near a real handle, and a stack address.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    int onStack = 0;
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // Each value must be refused rather than followed as a pointer: 0x12345678 need not be mapped
    // memory, and the stack address is readable but no block.
    for (uintptr_t bogus :
         {v + 1, v - 1, v + 0x100, uintptr_t{0x12345678}, reinterpret_cast<uintptr_t>(&onStack)}) {
        SetLastError(0);
        EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(bogus)), nullptr) << std::hex << bogus;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(bogus)), 0u);
    }
    GlobalFree(h);
}

TEST(GlobalHeap, FixedBlockIsItsOwnAddress) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 32);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), static_cast<void*>(h));
    std::memset(h, 'x', 32); // usable without a lock
    // A fixed block keeps no lock count, so unlocking succeeds instead of reporting the last lock
    // gone.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 32u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalHeap, ThreadsShareTheHeapSafely) {
    auto work = [](unsigned char seed) {
        for (int round = 0; round < 300; ++round) {
            HGLOBAL h = allocFilled(48, seed);
            // A successful resize keeps the handle and a failed one keeps the block, so h is the
            // one to free either way.
            if (!GlobalReAlloc(h, 96, GMEM_MOVEABLE) || !holdsPattern(h, 48, seed))
                ADD_FAILURE() << "seed " << int(seed) << " round " << round;
            GlobalFree(h);
        }
    };
    std::vector<std::thread> threads;
    // Seeds 0, 50, 100 and 150 give 48-byte patterns that do not overlap (0 to 47, 50 to 97 and so
    // on), so a block mixed up between threads cannot match.
    for (unsigned char s = 0; s < 4; ++s)
        threads.emplace_back(work, static_cast<unsigned char>(s * 50));
    for (std::thread& t : threads)
        t.join();
}

TEST(GlobalHeap, InjectedFaults) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real platform cannot fail on request";
    // Several operations armed at once; each fails once, on its nth call.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_ALLOC, 2, ERROR_NOT_ENOUGH_MEMORY));
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_LOCK, 1, ERROR_INVALID_HANDLE));
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_REALLOC, 1, ERROR_OUTOFMEMORY));
    // First allocation since arming, so it passes; the second fails and the third works again.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(h, nullptr);
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HGLOBAL h2 = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(h2, nullptr);

    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(h)) << "the failed lock counted nothing";
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_OUTOFMEMORY);
    EXPECT_EQ(GlobalSize(h), 8u) << "the failed growth changed nothing";
    // The fault was spent on the call before, so the same request now succeeds.
    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), h);

    // Calls are counted from 1, so 0 is refused and arms nothing.
    EXPECT_FALSE(platformTestInjectFault(PLATFORM_FAULT_ALLOC, 0, ERROR_NOT_ENOUGH_MEMORY));
    GlobalFree(h);
    GlobalFree(h2);
}
