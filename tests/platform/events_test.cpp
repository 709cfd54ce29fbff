// Events and waits: manual and auto reset, timeouts, waits on several
// handles at once, signals passed between threads, handles that cannot be
// had.
#include "thread_test_support.h"

#include <atomic>
#include <chrono>
#include <vector>

namespace {

HANDLE newEvent(bool bManual, bool bInitial) {
    return CreateEventA(nullptr, bManual ? TRUE : FALSE, bInitial ? TRUE : FALSE, nullptr);
}

} // namespace

TEST(Events, ManualResetStaysSignalledAutoResetReleasesOneWait) {
    for (bool bManual : {true, false}) {
        for (bool bInitial : {true, false}) {
            SCOPED_TRACE(std::string(bManual ? "manual" : "auto") +
                         (bInitial ? ", signalled" : ", not signalled"));
            SetLastError(1234);
            ScopedHandle ev(newEvent(bManual, bInitial));
            ASSERT_TRUE(ev.valid());
            EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a new event clears the last error";
            EXPECT_EQ(WaitForSingleObject(ev.get(), 0), bInitial ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
            // Two signals in a row are one.
            ASSERT_TRUE(SetEvent(ev.get()));
            ASSERT_TRUE(SetEvent(ev.get()));
            EXPECT_EQ(WaitForSingleObject(ev.get(), 0), WAIT_OBJECT_0);
            EXPECT_EQ(WaitForSingleObject(ev.get(), 0), bManual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
            ASSERT_TRUE(SetEvent(ev.get()));
            ASSERT_TRUE(ResetEvent(ev.get()));
            EXPECT_EQ(WaitForSingleObject(ev.get(), 0), WAIT_TIMEOUT) << "reset takes the signal";
            ASSERT_TRUE(ResetEvent(ev.get())) << "resetting an unsignalled event is no failure";
        }
    }
}

TEST(Events, WaitsEndAfterTheirTime) {
    ScopedHandle ev(newEvent(true, false));
    ASSERT_TRUE(ev.valid());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ev.get(), 100), WAIT_TIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - t0;
    // A system timer may round the time down by one of its ticks.
    EXPECT_GE(waited, std::chrono::milliseconds(80));
}

// An auto-reset event on which several threads wait lets one of them go
// for each signal; a manual-reset one lets all go.
TEST(Events, SignalsReleaseWaitingThreads) {
    constexpr int kThreads = 4;
    ScopedHandle gate(newEvent(false, false));
    ScopedHandle passed(newEvent(false, false));
    ScopedHandle all(newEvent(true, false));
    ASSERT_TRUE(gate.valid() && passed.valid() && all.valid());
    std::atomic<int> through{0}, throughAll{0};
    ThreadBody body = [&]() -> DWORD {
        if (WaitForSingleObject(gate.get(), kPatience) != WAIT_OBJECT_0)
            return 1;
        ++through;
        SetEvent(passed.get());
        if (WaitForSingleObject(all.get(), kPatience) != WAIT_OBJECT_0)
            return 1;
        ++throughAll;
        return 0;
    };
    std::vector<HANDLE> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(startThread(&body));
        ASSERT_NE(threads.back(), nullptr);
    }
    for (int i = 1; i <= kThreads; ++i) {
        ASSERT_TRUE(SetEvent(gate.get()));
        ASSERT_EQ(WaitForSingleObject(passed.get(), kPatience), WAIT_OBJECT_0);
        // Had the signal let more than one through, one more would follow.
        EXPECT_EQ(WaitForSingleObject(passed.get(), 20), WAIT_TIMEOUT);
        EXPECT_EQ(through.load(), i);
    }
    ASSERT_TRUE(SetEvent(all.get()));
    ASSERT_EQ(WaitForMultipleObjects(kThreads, threads.data(), TRUE, kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(throughAll.load(), kThreads);
    for (HANDLE t : threads) {
        DWORD dwCode = 1;
        EXPECT_TRUE(GetExitCodeThread(t, &dwCode));
        EXPECT_EQ(dwCode, 0u);
        CloseHandle(t);
    }
}

// A wait for any answers with the lowest signalled index and takes only
// that event's signal; a wait for all takes none until all are signalled,
// then all.
TEST(Events, WaitsOnSeveralHandles) {
    ScopedHandle a(newEvent(false, false)), b(newEvent(false, false)), c(newEvent(false, false));
    ASSERT_TRUE(a.valid() && b.valid() && c.valid());
    HANDLE ah[] = {a.get(), b.get(), c.get()};
    EXPECT_EQ(WaitForMultipleObjects(3, ah, FALSE, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(c.get()));
    ASSERT_TRUE(SetEvent(b.get()));
    EXPECT_EQ(WaitForMultipleObjects(3, ah, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, ah, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, ah, FALSE, 0), WAIT_TIMEOUT);

    ASSERT_TRUE(SetEvent(a.get()));
    ASSERT_TRUE(SetEvent(c.get()));
    EXPECT_EQ(WaitForMultipleObjects(3, ah, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(3, ah, TRUE, 30), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(b.get()));
    EXPECT_EQ(WaitForMultipleObjects(3, ah, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, ah, FALSE, 0), WAIT_TIMEOUT) << "all three were taken";

    // An event and a thread: the thread's end answers when the event stays
    // unsignalled.
    ThreadBody body = []() -> DWORD { return 3; };
    ScopedHandle t(startThread(&body));
    ASSERT_TRUE(t.valid());
    HANDLE mixed[] = {a.get(), t.get()};
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, kPatience), WAIT_OBJECT_0 + 1);
    ASSERT_TRUE(SetEvent(a.get()));
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, TRUE, kPatience), WAIT_OBJECT_0);
}

// A producer and a consumer hand slots of a ring to each other through a
// pair of auto-reset events per slot, as a reading worker and the host's
// thread do; every value arrives, in order, without a lost wake-up.
TEST(Events, RingOfSlotsBetweenTwoThreads) {
    constexpr int kSlots = 8;
    constexpr uint32_t kItems = 20000;
    HANDLE full[kSlots], empty[kSlots];
    uint32_t slots[kSlots] = {};
    for (int i = 0; i < kSlots; ++i) {
        full[i] = newEvent(false, false);
        empty[i] = newEvent(false, true);
        ASSERT_NE(full[i], nullptr);
        ASSERT_NE(empty[i], nullptr);
    }
    ThreadBody producer = [&]() -> DWORD {
        for (uint32_t k = 0; k < kItems; ++k) {
            const int i = static_cast<int>(k % kSlots);
            if (WaitForSingleObject(empty[i], kPatience) != WAIT_OBJECT_0)
                return 1;
            slots[i] = k * 2654435761u;
            SetEvent(full[i]);
        }
        return 0;
    };
    ScopedHandle t(startThread(&producer));
    ASSERT_TRUE(t.valid());
    uint32_t bad = 0;
    for (uint32_t k = 0; k < kItems; ++k) {
        const int i = static_cast<int>(k % kSlots);
        HANDLE ah[] = {full[i], t.get()};
        // The producer's end before the slot is full would be a failure.
        ASSERT_EQ(WaitForMultipleObjects(2, ah, FALSE, kPatience), WAIT_OBJECT_0) << k;
        bad += slots[i] != k * 2654435761u;
        SetEvent(empty[i]);
    }
    EXPECT_EQ(bad, 0u);
    ASSERT_EQ(WaitForSingleObject(t.get(), kPatience), WAIT_OBJECT_0);
    for (int i = 0; i < kSlots; ++i) {
        CloseHandle(full[i]);
        CloseHandle(empty[i]);
    }
}

TEST(Events, RefusedWaitsAndHandles) {
    ScopedHandle ev(newEvent(true, true));
    ASSERT_TRUE(ev.valid());
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE& h : many)
        h = ev.get();
    struct Case {
        const char* lpszWhat;
        DWORD n;
        HANDLE h;
        DWORD dwError;
    };
    for (const Case& c :
         {Case{"no handles", 0, ev.get(), ERROR_INVALID_PARAMETER},
          Case{"too many handles", MAXIMUM_WAIT_OBJECTS + 1, ev.get(), ERROR_INVALID_PARAMETER},
          Case{"a null handle", 1, nullptr, ERROR_INVALID_HANDLE}}) {
        HANDLE ah[] = {c.h};
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.n, c.n > 1 ? many : ah, FALSE, 0), WAIT_FAILED)
            << c.lpszWhat;
        EXPECT_EQ(GetLastError(), c.dwError) << c.lpszWhat;
    }
    for (BOOL(WINAPI * fn)(HANDLE) : {SetEvent, ResetEvent}) {
        SetLastError(0);
        EXPECT_FALSE(fn(nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    if (!isOwnPlatform())
        return;
    // Our own layer: a wait for all that names one handle twice, a named
    // event, and a closed handle, whose value the real platform may give
    // out again at once.
    HANDLE twice[] = {ev.get(), ev.get()};
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    SetLastError(0);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "shared"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    HANDLE dead = ev.get();
    ASSERT_TRUE(ev.close());
    SetLastError(0);
    EXPECT_FALSE(SetEvent(dead));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(dead, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(dead));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Events and threads that cannot be had: a creation made to fail, no
// memory for a new slot of the handle table, and every handle taken. Each
// failure says why and leaves nothing behind; once handles are freed,
// creations succeed again.
TEST(Events, HandlesThatCannotBeHad) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real platform cannot fail on request";
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_EVENT, 1, ERROR_NOT_ENOUGH_MEMORY));
    SetLastError(0);
    EXPECT_EQ(newEvent(true, false), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

    // The table grows once the slots freed before are taken again: events
    // are held until a creation must grow it.
    std::vector<HANDLE> held;
    ASSERT_TRUE(platformTestInjectFault(PLATFORM_FAULT_TABLE, 1, ERROR_NOT_ENOUGH_MEMORY));
    HANDLE h;
    while ((h = newEvent(true, false)) != nullptr && held.size() < 100000)
        held.push_back(h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

    while ((h = newEvent(true, false)) != nullptr && held.size() < 100000)
        held.push_back(h);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NO_SYSTEM_RESOURCES) << "every handle is taken";
    std::atomic<int> runs{0};
    ThreadBody body = [&]() -> DWORD {
        ++runs;
        return 0;
    };
    SetLastError(0);
    EXPECT_EQ(startThread(&body), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NO_SYSTEM_RESOURCES);

    for (HANDLE e : held)
        ASSERT_TRUE(CloseHandle(e));
    ScopedHandle t(startThread(&body));
    ASSERT_TRUE(t.valid());
    ASSERT_EQ(WaitForSingleObject(t.get(), kPatience), WAIT_OBJECT_0);
    EXPECT_EQ(runs.load(), 1) << "the thread refused a handle never ran";
}
