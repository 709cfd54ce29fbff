// threads.cpp - helper threads behind checked handles.
//
// A thread's handle names a waitable object that the thread signals when
// its start routine has returned. The first wait that sees it signalled
// joins the system thread, so that once a wait has reported the end no
// code of the module runs on that thread any more (the module may then be
// unloaded). A thread whose handle is closed unjoined is detached.
#include "platform/posix/errnomap.h"
#include "platform/posix/faults.h"
#include "platform/posix/waitables.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits.h>
#include <new>
#include <unistd.h>

namespace {

// What a new thread needs to start; freed by the thread.
struct ThreadStart {
    std::shared_ptr<Waitable> self;
    LPTHREAD_START_ROUTINE lpfnStart;
    LPVOID lpParameter;
    DWORD dwId;
};

std::atomic<DWORD> g_dwNextId{1};
// As the last-error value (lasterror.cpp): in the static TLS block, so that
// a thread's first call needs no allocation.
__attribute__((tls_model("initial-exec"))) thread_local DWORD t_dwThreadId = 0;

DWORD newThreadId() {
    DWORD id;
    do
        id = g_dwNextId.fetch_add(1, std::memory_order_relaxed);
    while (id == 0);
    return id;
}

void* threadMain(void* lpArg) {
    std::shared_ptr<Waitable> self;
    LPTHREAD_START_ROUTINE lpfnStart;
    LPVOID lpParameter;
    {
        ThreadStart* s = static_cast<ThreadStart*>(lpArg);
        self = std::move(s->self);
        lpfnStart = s->lpfnStart;
        lpParameter = s->lpParameter;
        t_dwThreadId = s->dwId;
        delete s;
    }
    const DWORD dwCode = lpfnStart(lpParameter);
    {
        std::unique_lock<std::mutex> lock = platformLockWaitables();
        self->dwExitCode = dwCode;
        platformSignalLocked(*self);
    }
    self.reset();
    return nullptr;
}

HANDLE fail(DWORD dwError) {
    SetLastError(dwError);
    return nullptr;
}

// The stack size asked for, as the system takes it: whole pages, at least
// its smallest stack; 0 for the default.
size_t stackBytes(SIZE_T dwStackSize) {
    if (dwStackSize == 0)
        return 0;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t step = page > 0 ? static_cast<size_t>(page) : 4096;
    size_t n = (dwStackSize + step - 1) / step * step;
    const size_t least = PTHREAD_STACK_MIN;
    return n < least ? least : n;
}

// Starts the system thread with every signal blocked; 0 or its error.
int startThread(Waitable& obj, ThreadStart* lpStart, size_t cbStack) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0)
        return rc;
    if (cbStack)
        rc = pthread_attr_setstacksize(&attr, cbStack);
    if (rc == 0) {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        rc = pthread_create(&obj.thread, &attr, threadMain, lpStart);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    pthread_attr_destroy(&attr);
    return rc;
}

Waitable* threadOf(HANDLE h) {
    Waitable* w = platformFindWaitableLocked(h);
    return w && w->kind == WaitableKind::Thread ? w : nullptr;
}

} // namespace

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (platformFaultFires(PLATFORM_FAULT_THREAD))
        return nullptr;
    if (!lpStartAddress)
        return fail(ERROR_INVALID_PARAMETER);
    if (dwCreationFlags & ~STACK_SIZE_PARAM_IS_A_RESERVATION)
        return fail(ERROR_NOT_SUPPORTED);
    std::shared_ptr<Waitable> obj;
    ThreadStart* lpStart = nullptr;
    try {
        obj = std::make_shared<Waitable>(WaitableKind::Thread);
        lpStart = new ThreadStart{obj, lpStartAddress, lpParameter, newThreadId()};
    } catch (...) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    const DWORD dwId = lpStart->dwId;
    HANDLE h = platformAddWaitable(obj);
    if (!h) {
        delete lpStart;
        return nullptr; // the table has said why
    }
    const int rc = startThread(*obj, lpStart, stackBytes(dwStackSize));
    if (rc != 0) {
        platformRemoveWaitable(h);
        delete lpStart;
        // No memory or no more threads for the process: Windows says the
        // same of either.
        return fail(rc == EAGAIN || rc == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY
                                                 : win32ErrorFromErrno(rc));
    }
    obj->bStarted = true;
    if (lpThreadId)
        *lpThreadId = dwId;
    return h;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    std::unique_lock<std::mutex> lock = platformLockWaitables();
    Waitable* w = threadOf(hThread);
    if (!w) {
        lock.unlock();
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpExitCode)
        *lpExitCode = w->dwExitCode;
    return TRUE;
}

DWORD WINAPI GetCurrentThreadId() {
    if (t_dwThreadId == 0)
        t_dwThreadId = newThreadId();
    return t_dwThreadId;
}
}
