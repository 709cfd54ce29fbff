// waitables.h - the objects behind thread and event handles, and the one
// lock under which their states change and waits look at them.
//
// A wait registers one link per object in the waiting thread's own frame
// and sleeps on a condition variable of its own; signalling an object
// wakes the threads linked to it, and each of them looks again under the
// lock. Waiting allocates nothing. The condition variables are the C
// library's own, made with pthread_cond_init, so that race checkers
// (valgrind's helgrind and DRD) follow every wait and signal.
#pragma once

#include "platform/posix/win32_api.h"

#include <memory>
#include <mutex>
#include <pthread.h>

// One thread in a wait, on one or more objects.
struct Waiter {
    pthread_cond_t cv;
};

// A waiter's place in the list of one object.
struct WaitLink {
    Waiter* lpWaiter = nullptr;
    WaitLink* lpPrev = nullptr;
    WaitLink* lpNext = nullptr;
};

enum class WaitableKind { Thread, Event };

struct Waitable {
    explicit Waitable(WaitableKind k) : kind(k) {}
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;
    // A thread nobody joined is detached: it goes on and frees itself.
    ~Waitable();

    const WaitableKind kind;
    // Guarded by the lock of platformLockWaitables().
    bool bSignalled = false;
    bool bAutoReset = false;       // an event whose satisfied wait takes the signal
    WaitLink* lpWaiters = nullptr; // the threads waiting on it now
    DWORD dwExitCode = STILL_ACTIVE;

    // A thread's system thread, set by its creator before the handle is
    // handed out. Joined once, by the first wait that sees the thread end.
    pthread_t thread{};
    bool bStarted = false;
    std::mutex joinLock;
    bool bJoined = false;
};

// The lock over every waitable object and the handle table.
std::unique_lock<std::mutex> platformLockWaitables();

// A new handle for the object; null with the last error set when there is
// none: ERROR_NO_SYSTEM_RESOURCES when every handle is taken,
// ERROR_NOT_ENOUGH_MEMORY when the table cannot grow.
HANDLE platformAddWaitable(std::shared_ptr<Waitable> obj);
// The object of a handle while the lock is held; null when it names none.
Waitable* platformFindWaitableLocked(HANDLE h);
// The same, shared, for use after the lock is let go.
std::shared_ptr<Waitable> platformShareWaitableLocked(HANDLE h);
// Ends a handle, handing back its object; null when it names none.
std::shared_ptr<Waitable> platformRemoveWaitable(HANDLE h);

// With the lock held: the object is signalled and its waiters woken.
void platformSignalLocked(Waitable& w);
// Waits until a thread the object stands for has ended in full (a thread
// whose object is signalled has left its start routine and is ending).
void platformJoinThread(Waitable& w);
