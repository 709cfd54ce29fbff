// waitables.cpp - the handle table of threads and events, and signalling.
#include "platform/posix/waitables.h"

#include "platform/posix/faults.h"
#include "platform/posix/handletable.h"

namespace {
std::mutex g_mutex;
HandleTable<std::shared_ptr<Waitable>> g_waitables(HandleKind::Waitable);
} // namespace

Waitable::~Waitable() {
    if (bStarted && !bJoined)
        pthread_detach(thread);
}

std::unique_lock<std::mutex> platformLockWaitables() {
    return std::unique_lock<std::mutex>(g_mutex);
}

HANDLE platformAddWaitable(std::shared_ptr<Waitable> obj) {
    std::lock_guard<std::mutex> lock(g_mutex);
    bool bFull = false;
    // A test may have the growth find no memory, as it can in earnest.
    const bool bNoMemory = g_waitables.growsOnInsert() && platformFaultFires(PLATFORM_FAULT_TABLE);
    HANDLE h = bNoMemory ? nullptr : g_waitables.insert(std::move(obj), &bFull);
    if (!h)
        SetLastError(bFull ? ERROR_NO_SYSTEM_RESOURCES : ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

Waitable* platformFindWaitableLocked(HANDLE h) {
    std::shared_ptr<Waitable>* p = g_waitables.find(h);
    return p ? p->get() : nullptr;
}

std::shared_ptr<Waitable> platformShareWaitableLocked(HANDLE h) {
    std::shared_ptr<Waitable>* p = g_waitables.find(h);
    return p ? *p : nullptr;
}

std::shared_ptr<Waitable> platformRemoveWaitable(HANDLE h) {
    std::shared_ptr<Waitable> obj;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_waitables.erase(h, &obj);
    return obj; // let go after the lock, where a thread may be detached
}

void platformSignalLocked(Waitable& w) {
    w.bSignalled = true;
    for (WaitLink* l = w.lpWaiters; l; l = l->lpNext)
        pthread_cond_signal(&l->lpWaiter->cv);
}

void platformJoinThread(Waitable& w) {
    std::lock_guard<std::mutex> lock(w.joinLock);
    if (w.bStarted && !w.bJoined) {
        pthread_join(w.thread, nullptr);
        w.bJoined = true;
    }
}
