// thread_test_support.h - threads made with CreateThread that run a
// lambda, for the tests of threads, events and waits.
#pragma once

#include "platform_test_support.h"

#include <functional>

// What a thread runs; it must outlive the thread.
using ThreadBody = std::function<DWORD()>;

inline DWORD WINAPI runThreadBody(LPVOID lpParameter) {
    return (*static_cast<ThreadBody*>(lpParameter))();
}

// Starts the body on a new thread; the thread's handle, null when none
// could be had. *lpdwId, when given, receives the thread's id.
inline HANDLE startThread(ThreadBody* lpBody, DWORD* lpdwId = nullptr, SIZE_T dwStackSize = 0,
                          DWORD dwFlags = 0) {
    DWORD dwId = 0;
    HANDLE h = CreateThread(nullptr, dwStackSize, runThreadBody, lpBody, dwFlags, &dwId);
    if (lpdwId)
        *lpdwId = dwId;
    return h;
}

// A wait long enough for any thread of the tests on a busy machine, short
// enough that a lost wake-up fails the test rather than hanging it.
constexpr DWORD kPatience = 60000;
