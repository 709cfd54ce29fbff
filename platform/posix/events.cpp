// events.cpp - manual- and auto-reset events behind checked handles.
#include "platform/posix/faults.h"
#include "platform/posix/waitables.h"

namespace {

// The event a handle names; null for any other handle (a thread's too).
Waitable* eventOf(HANDLE h) {
    Waitable* w = platformFindWaitableLocked(h);
    return w && w->kind == WaitableKind::Event ? w : nullptr;
}

BOOL invalidHandle(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

} // namespace

extern "C" {

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName) {
    if (platformFaultFires(PLATFORM_FAULT_EVENT))
        return nullptr;
    if (lpName && *lpName) {
        // Named events are shared between processes; nothing here needs them.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::shared_ptr<Waitable> obj;
    try {
        obj = std::make_shared<Waitable>(WaitableKind::Event);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    obj->bAutoReset = !bManualReset;
    obj->bSignalled = bInitialState != FALSE;
    HANDLE h = platformAddWaitable(std::move(obj));
    if (h)
        SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
    std::unique_lock<std::mutex> lock = platformLockWaitables();
    Waitable* w = eventOf(hEvent);
    if (!w)
        return invalidHandle(lock);
    platformSignalLocked(*w);
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
    std::unique_lock<std::mutex> lock = platformLockWaitables();
    Waitable* w = eventOf(hEvent);
    if (!w)
        return invalidHandle(lock);
    w->bSignalled = false;
    return TRUE;
}
}
