// The last-error value belongs to each thread.
#include "platform/win32.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

TEST(LastError, IsKeptPerThread) {
    // The threads take turns through a flag, so that neither makes a
    // system call (which might set its own last error) in between.
    std::atomic<int> turn{0};
    DWORD seenByThread = 1;
    DWORD setByThread = 0;
    std::thread t([&] {
        seenByThread = GetLastError();
        while (turn.load() != 1) {
        }
        SetLastError(222);
        setByThread = GetLastError();
        turn.store(2);
    });
    SetLastError(111);
    turn.store(1);
    while (turn.load() != 2) {
    }
    const DWORD mine = GetLastError();
    t.join();
    EXPECT_EQ(mine, 111u) << "another thread's value does not leak in";
    EXPECT_EQ(setByThread, 222u);
    EXPECT_EQ(seenByThread, 0u) << "a new thread starts with no error";
}
