// helpers.h - helper threads kept for the life of a long task, each
// running the jobs handed to it in turn: the conversion of a large piece
// of text in parts, and the write of one piece while the next is made.
#pragma once

#include "platform/win32.h"

#include <functional>
#include <memory>
#include <vector>

class Helpers {
  public:
    // Up to nWanted threads; fewer (none) where the system gives fewer.
    explicit Helpers(size_t nWanted);
    ~Helpers();
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

    size_t count() const { return threads_.size(); }
    // Hands job to helper k (below count()), which must be idle.
    void start(size_t k, std::function<void()> job);
    // Waits until helper k has done the job it was handed, if any.
    void wait(size_t k);
    // Runs job(0) here and job(1) ... job(n - 1) on the helpers (in turn
    // here where there are not enough of them); returns when all are done.
    void run(size_t n, const std::function<void(size_t)>& job);

  private:
    struct Thread {
        HANDLE hThread = nullptr;
        HANDLE hGo = nullptr;
        HANDLE hDone = nullptr;
        std::function<void()> job;
        bool bBusy = false;
        bool bQuit = false;
    };
    static DWORD WINAPI loop(LPVOID lpThread);
    std::vector<std::unique_ptr<Thread>> threads_;
};
