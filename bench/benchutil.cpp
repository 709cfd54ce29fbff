// benchutil.cpp - clock, allocation counter lookup and measured runs.
#include "bench/benchutil.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

double nowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int64_t allocationCalls() {
    using CountFn = uint64_t (*)();
    // The static looks the symbol up once, on the first call; the pointer stays null when no
    // loaded library exports the name.
    static const CountFn count =
        reinterpret_cast<CountFn>(dlsym(RTLD_DEFAULT, "benchAllocationCalls"));
    return count ? static_cast<int64_t>(count()) : -1;
}

int runMeasured(int (*work)(int, char**), int argc, char** argv) {
    // Text still buffered here would be copied into the child by fork and could be printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        std::printf("error=fork\n");
        return 1;
    }
    if (pid == 0) {
        const int rc = work(argc, argv);
        // _exit skips the stdio flush, so what work printed has to be pushed out first.
        std::fflush(stdout);
        _exit(rc);
    }
    int status = 0;
    rusage ru{};
    // wait4 fills ru with this child's usage, not the parent's.
    if (wait4(pid, &status, 0, &ru) != pid) {
        std::printf("error=wait\n");
        return 1;
    }
    if (WIFSIGNALED(status)) {
        std::printf("error=signal status=%d\n", WTERMSIG(status));
        return 1;
    }
    std::printf("peak_kib=%ld\n", ru.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
