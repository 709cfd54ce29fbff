// Threads made with CreateThread: their routine, id, exit code and handle,
// what the creator sees of their work once a wait has seen them end, and
// creations that fail.
#include "thread_test_support.h"

#include <atomic>
#include <vector>

// The event go holds the thread in its routine, so that the test can look at it while it runs and
// again after its end, in a fixed order and not by chance of timing.
TEST(Threads, RunTheRoutineAndReportTheirEnd) {
    ScopedHandle go(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(go.valid());
    DWORD dwSeenId = 0, dwSeenError = 1;
    // The locals are captured by reference and are not atomic: the thread writes them, and the
    // creator reads them only after its wait has seen the thread end.
    ThreadBody body = [&]() -> DWORD {
        // Read before any other call in the routine, which might set an error of its own.
        dwSeenError = GetLastError();
        dwSeenId = GetCurrentThreadId();
        return WaitForSingleObject(go.get(), kPatience) == WAIT_OBJECT_0 ? 42 : 1;
    };
    DWORD dwId = 0;
    // An error of the creator's own: a thread that inherited it would note 1234 where 0 is
    // expected.
    SetLastError(1234);
    ScopedHandle t(startThread(&body, &dwId));
    ASSERT_TRUE(t.valid());
    EXPECT_NE(dwId, 0u);
    EXPECT_NE(dwId, GetCurrentThreadId());

    EXPECT_EQ(WaitForSingleObject(t.get(), 0), WAIT_TIMEOUT) << "it waits for the event";
    DWORD dwCode = 0;
    EXPECT_TRUE(GetExitCodeThread(t.get(), &dwCode));
    EXPECT_EQ(dwCode, STILL_ACTIVE);

    ASSERT_TRUE(SetEvent(go.get()));
    ASSERT_EQ(WaitForSingleObject(t.get(), kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t.get(), 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    EXPECT_TRUE(GetExitCodeThread(t.get(), &dwCode));
    EXPECT_EQ(dwCode, 42u);
    EXPECT_EQ(dwSeenId, dwId) << "the id CreateThread gave is the thread's own";
    EXPECT_EQ(dwSeenError, 0u) << "a new thread starts with no error";
    EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
    EXPECT_TRUE(t.close());
}

// Workers that fill parts of one array, joined by one wait for all: what
// each wrote is there once the wait returns. The stack sizes vary: the
// size asked for is taken as the whole stack, with or without the flag
// that says so.
TEST(Threads, WorkIsSeenOnceAWaitForAllHasSeenThemEnd) {
    constexpr DWORD kThreads = 8;
    constexpr size_t kPart = 1 << 16;
    std::vector<uint32_t> values(kThreads * kPart);
    // Filled before the first thread starts: each thread gets the address of an element, and a
    // push_back that moved the elements would leave it dangling.
    std::vector<ThreadBody> bodies;
    for (DWORD i = 0; i < kThreads; ++i) {
        // i is captured by value, as the loop goes on changing it. The parts do not overlap, so no
        // lock is needed: worker 2 writes the elements 131072 to 196607.
        bodies.push_back([&values, i]() -> DWORD {
            for (size_t k = 0; k < kPart; ++k)
                values[i * kPart + k] = static_cast<uint32_t>(i * kPart + k) * 7u;
            return 100 + i;
        });
    }
    HANDLE ah[kThreads];
    for (DWORD i = 0; i < kThreads; ++i) {
        // Even workers ask for the default size, odd ones for 256 KiB; of these, 1 and 5 pass the
        // flag and 3 and 7 do not.
        const SIZE_T dwStack = i % 2 ? 256 * 1024 : 0;
        ah[i] = startThread(&bodies[i], nullptr, dwStack,
                            i % 4 == 1 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0);
        ASSERT_NE(ah[i], nullptr) << i;
    }
    // With TRUE the wait gives WAIT_OBJECT_0 only when all eight have ended, so the plain array
    // can be read below.
    ASSERT_EQ(WaitForMultipleObjects(kThreads, ah, TRUE, kPatience), WAIT_OBJECT_0);
    for (size_t k = 0; k < values.size(); ++k)
        ASSERT_EQ(values[k], static_cast<uint32_t>(k) * 7u) << k;
    for (DWORD i = 0; i < kThreads; ++i) {
        DWORD dwCode = 0;
        EXPECT_TRUE(GetExitCodeThread(ah[i], &dwCode));
        EXPECT_EQ(dwCode, 100 + i);
        EXPECT_TRUE(CloseHandle(ah[i]));
    }
}

// A thread whose handle is closed runs on to its end; the closed handle
// names nothing.
TEST(Threads, RunOnAfterTheirHandleIsClosed) {
    // go keeps the thread waiting until its handle is closed; done reports its work, as there is
    // then no thread handle left to wait on.
    ScopedHandle go(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ScopedHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(go.valid() && done.valid());
    std::atomic<int> steps{0};
    ThreadBody body = [&]() -> DWORD {
        WaitForSingleObject(go.get(), kPatience);
        steps = 1;
        SetEvent(done.get());
        return 0;
    };
    HANDLE t = startThread(&body);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(CloseHandle(t));
    ASSERT_TRUE(SetEvent(go.get()));
    ASSERT_EQ(WaitForSingleObject(done.get(), kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(steps.load(), 1);
    if (isOwnPlatform()) {
        // The real platform may hand the value out again at once.
        DWORD dwCode = 0;
        // The error is cleared before each call, so that the code checked next comes from that
        // call and not from the one before.
        SetLastError(0);
        EXPECT_FALSE(GetExitCodeThread(t, &dwCode));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(t));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(Threads, HandlesOfOtherKindsAreRefused) {
    ScopedHandle ev(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(ev.valid());
    // A mark: still 5 after the loop, it shows that the refused calls leave the output alone.
    DWORD dwCode = 5;
    for (HANDLE h : {ev.get(), static_cast<HANDLE>(nullptr)}) {
        SetLastError(0);
        EXPECT_FALSE(GetExitCodeThread(h, &dwCode));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(dwCode, 5u);
    ThreadBody body = []() -> DWORD { return 0; };
    ScopedHandle t(startThread(&body));
    ASSERT_TRUE(t.valid());
    for (BOOL(WINAPI * fn)(HANDLE) : {SetEvent, ResetEvent}) {
        SetLastError(0);
        EXPECT_FALSE(fn(t.get())) << "a thread is no event";
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // The handle still works after the refusals, and body, a local, must not go before the thread
    // has ended.
    EXPECT_EQ(WaitForSingleObject(t.get(), kPatience), WAIT_OBJECT_0);
}

// A creation made to fail starts nothing and says why; the ones before
// and after it are not touched.
TEST(Threads, InjectedCreationFailure) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real platform cannot fail on request";
    std::atomic<int> runs{0};
    ThreadBody body = [&]() -> DWORD {
        ++runs;
        return 0;
    };
    EXPECT_FALSE(platformTestFaultArmed(PLATFORM_FAULT_THREAD));
    // The 2 counts creations from here: the first goes through, the second fails with the given
    // error, and the third goes through again.
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_THREAD, 2, ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(platformTestFaultArmed(PLATFORM_FAULT_THREAD));
    EXPECT_FALSE(platformTestFaultArmed(PLATFORM_FAULT_EVENT));
    ScopedHandle first(startThread(&body));
    EXPECT_TRUE(first.valid());
    EXPECT_TRUE(platformTestFaultArmed(PLATFORM_FAULT_THREAD)) << "armed until it fires";
    SetLastError(0);
    DWORD dwId = 77;
    // CreateThread is called directly, because startThread would overwrite the caller's id with
    // that of its own local, and the 77 could not be checked.
    HANDLE second = CreateThread(nullptr, 0, runThreadBody, &body, 0, &dwId);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(dwId, 77u) << "no id for a thread that was not made";
    EXPECT_FALSE(platformTestFaultArmed(PLATFORM_FAULT_THREAD)) << "it has fired";
    ScopedHandle third(startThread(&body));
    EXPECT_TRUE(third.valid());
    HANDLE ah[] = {first.get(), third.get()};
    ASSERT_EQ(WaitForMultipleObjects(2, ah, TRUE, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(runs.load(), 2);
}

TEST(Threads, RefusedArguments) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real platform takes these and fails later, or not at all";
    ThreadBody body = []() -> DWORD { return 0; };
    struct Case {
        LPTHREAD_START_ROUTINE lpfn;
        DWORD dwFlags;
        DWORD dwError;
    };
    constexpr DWORD kCreateSuspended = 4;
    // Each case has a single reason to be refused: no routine with plain flags, then a good
    // routine with a flag that is not supported.
    for (const Case& c : {Case{nullptr, 0, ERROR_INVALID_PARAMETER},
                          Case{runThreadBody, kCreateSuspended, ERROR_NOT_SUPPORTED}}) {
        SetLastError(0);
        EXPECT_EQ(CreateThread(nullptr, 0, c.lpfn, &body, c.dwFlags, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), c.dwError);
    }
}
