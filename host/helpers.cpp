// helpers.cpp - helper threads on the platform's threads and events.
#include "host/helpers.h"

#include <algorithm>

// Runs jobs on threads that each own two auto-reset events: start stores a job and sets hGo, loop
// runs it and sets hDone, and wait consumes hDone. bBusy belongs to the calling side and has no
// lock, so one thread at a time may drive a helper. The constructor stops at the first helper it
// cannot complete.
Helpers::Helpers(size_t nWanted) {
    for (size_t k = 0; k < nWanted; ++k) {
        auto t = std::make_unique<Thread>();
        t->hGo = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        t->hDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (t->hGo && t->hDone)
            t->hThread = CreateThread(nullptr, 0, loop, t.get(), 0, nullptr);
        if (!t->hThread) {
            if (t->hGo)
                CloseHandle(t->hGo);
            if (t->hDone)
                CloseHandle(t->hDone);
            break;
        }
        threads_.push_back(std::move(t));
    }
}

Helpers::~Helpers() {
    for (auto& t : threads_) {
        // Lets a job in progress end before bQuit is written, which loop reads without a lock.
        wait(static_cast<size_t>(&t - threads_.data()));
        t->bQuit = true;
        SetEvent(t->hGo);
        WaitForSingleObject(t->hThread, INFINITE);
        CloseHandle(t->hThread);
        CloseHandle(t->hGo);
        CloseHandle(t->hDone);
    }
}

DWORD WINAPI Helpers::loop(LPVOID lpThread) {
    Thread& t = *static_cast<Thread*>(lpThread);
    for (;;) {
        WaitForSingleObject(t.hGo, INFINITE);
        if (t.bQuit)
            return 0;
        t.job();
        SetEvent(t.hDone);
    }
}

void Helpers::start(size_t k, std::function<void()> job) {
    Thread& t = *threads_[k];
    t.job = std::move(job);
    t.bBusy = true;
    SetEvent(t.hGo);
}

void Helpers::wait(size_t k) {
    Thread& t = *threads_[k];
    if (!t.bBusy)
        return;
    WaitForSingleObject(t.hDone, INFINITE);
    t.bBusy = false;
}

void Helpers::run(size_t n, const std::function<void(size_t)>& job) {
    const size_t nHelped = n > 1 ? std::min(n - 1, count()) : 0;
    for (size_t k = 0; k < nHelped; ++k)
        start(k, [&job, k] { job(k + 1); });
    // With n = 4 and two helpers, these take jobs 1 and 2; job 3, then job 0, run here.
    for (size_t j = nHelped + 1; j < n; ++j)
        job(j);
    if (n > 0)
        job(0);
    // The lambdas hold job by reference, so the helpers must be done before run returns.
    for (size_t k = 0; k < nHelped; ++k)
        wait(k);
}
