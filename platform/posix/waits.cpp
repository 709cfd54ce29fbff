// waits.cpp - waiting on thread and event handles.
#include "platform/posix/waitables.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

DWORD fail(DWORD dwError) {
    SetLastError(dwError);
    return WAIT_FAILED;
}

// The index a satisfied wait answers with, or -1 while it is not.
int satisfied(const std::shared_ptr<Waitable>* objs, DWORD n, bool bAll) {
    for (DWORD i = 0; i < n; ++i) {
        if (!objs[i]->bSignalled) {
            if (bAll)
                return -1;
        } else if (!bAll) {
            return static_cast<int>(i);
        }
    }
    return bAll ? 0 : -1;
}

void link(Waitable& w, WaitLink& l, Waiter& me) {
    l.lpWaiter = &me;
    l.lpPrev = nullptr;
    l.lpNext = w.lpWaiters;
    if (w.lpWaiters)
        w.lpWaiters->lpPrev = &l;
    w.lpWaiters = &l;
}

void unlink(Waitable& w, WaitLink& l) {
    if (l.lpPrev)
        l.lpPrev->lpNext = l.lpNext;
    else
        w.lpWaiters = l.lpNext;
    if (l.lpNext)
        l.lpNext->lpPrev = l.lpPrev;
}

DWORD waitFor(const HANDLE* lpHandles, DWORD n, bool bAll, DWORD dwMilliseconds) {
    if (n == 0 || n > MAXIMUM_WAIT_OBJECTS || !lpHandles)
        return fail(ERROR_INVALID_PARAMETER);
    // The wait holds the objects, so that a handle closed meanwhile does
    // not end one under it.
    std::shared_ptr<Waitable> objs[MAXIMUM_WAIT_OBJECTS];
    WaitLink links[MAXIMUM_WAIT_OBJECTS];
    Waiter me;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);

    std::unique_lock<std::mutex> lock = platformLockWaitables();
    for (DWORD i = 0; i < n; ++i) {
        objs[i] = platformShareWaitableLocked(lpHandles[i]);
        if (!objs[i]) {
            lock.unlock();
            return fail(ERROR_INVALID_HANDLE);
        }
        for (DWORD j = 0; bAll && j < i; ++j) {
            if (objs[j] == objs[i]) {
                lock.unlock();
                return fail(ERROR_INVALID_PARAMETER);
            }
        }
    }
    bool bLinked = false;
    int ready;
    for (;;) {
        ready = satisfied(objs, n, bAll);
        if (ready >= 0 || dwMilliseconds == 0)
            break;
        if (dwMilliseconds != INFINITE && Clock::now() >= deadline)
            break;
        if (!bLinked) {
            for (DWORD i = 0; i < n; ++i)
                link(*objs[i], links[i], me);
            bLinked = true;
        }
        if (dwMilliseconds == INFINITE)
            me.cv.wait(lock);
        else
            me.cv.wait_until(lock, deadline);
    }
    if (bLinked) {
        for (DWORD i = 0; i < n; ++i)
            unlink(*objs[i], links[i]);
    }
    if (ready < 0)
        return WAIT_TIMEOUT;
    // The wait takes the signals of the auto-reset events that satisfied it.
    const DWORD first = bAll ? 0 : static_cast<DWORD>(ready);
    const DWORD last = bAll ? n : first + 1;
    for (DWORD i = first; i < last; ++i) {
        if (objs[i]->bAutoReset)
            objs[i]->bSignalled = false;
    }
    lock.unlock();
    for (DWORD i = first; i < last; ++i) {
        if (objs[i]->kind == WaitableKind::Thread)
            platformJoinThread(*objs[i]);
    }
    return WAIT_OBJECT_0 + static_cast<DWORD>(ready);
}

} // namespace

extern "C" {

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return waitFor(&hHandle, 1, false, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
    return waitFor(lpHandles, nCount, bWaitAll != FALSE, dwMilliseconds);
}
}
