// waits.cpp - waiting on thread and event handles.
#include "platform/posix/waitables.h"

#include <cerrno>
#include <ctime>

namespace {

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

// The monotonic clock's time dwMilliseconds from now.
timespec deadlineAfter(DWORD dwMilliseconds) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += static_cast<time_t>(dwMilliseconds / 1000);
    t.tv_nsec += static_cast<long>(dwMilliseconds % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

// A condition variable on the monotonic clock; false when none can be had.
bool makeCondition(pthread_cond_t* lpCv) {
    pthread_condattr_t attr;
    if (pthread_condattr_init(&attr) != 0)
        return false;
    const bool ok = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 &&
                    pthread_cond_init(lpCv, &attr) == 0;
    pthread_condattr_destroy(&attr);
    return ok;
}

DWORD waitFor(const HANDLE* lpHandles, DWORD n, bool bAll, DWORD dwMilliseconds) {
    if (n == 0 || n > MAXIMUM_WAIT_OBJECTS || !lpHandles)
        return fail(ERROR_INVALID_PARAMETER);
    const bool bTimed = dwMilliseconds != INFINITE;
    const timespec deadline = deadlineAfter(bTimed ? dwMilliseconds : 0);
    // The wait holds the objects, so that a handle closed meanwhile does
    // not end one under it. They are let go after the lock (declared
    // after them, it is released first).
    std::shared_ptr<Waitable> objs[MAXIMUM_WAIT_OBJECTS];
    WaitLink links[MAXIMUM_WAIT_OBJECTS];
    Waiter me;
    std::unique_lock<std::mutex> lock = platformLockWaitables();
    for (DWORD i = 0; i < n; ++i) {
        objs[i] = platformShareWaitableLocked(lpHandles[i]);
        if (!objs[i])
            return fail(ERROR_INVALID_HANDLE);
        for (DWORD j = 0; bAll && j < i; ++j) {
            if (objs[j] == objs[i])
                return fail(ERROR_INVALID_PARAMETER);
        }
    }
    int ready = satisfied(objs, n, bAll);
    if (ready < 0 && dwMilliseconds != 0) {
        // Asleep until an object is signalled or the time is up.
        if (!makeCondition(&me.cv))
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        for (DWORD i = 0; i < n; ++i)
            link(*objs[i], links[i], me);
        pthread_mutex_t* lpMutex = lock.mutex()->native_handle();
        for (;;) {
            const int rc = bTimed ? pthread_cond_timedwait(&me.cv, lpMutex, &deadline)
                                  : pthread_cond_wait(&me.cv, lpMutex);
            ready = satisfied(objs, n, bAll);
            if (ready >= 0 || rc == ETIMEDOUT)
                break;
        }
        for (DWORD i = 0; i < n; ++i)
            unlink(*objs[i], links[i]);
        pthread_cond_destroy(&me.cv);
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
