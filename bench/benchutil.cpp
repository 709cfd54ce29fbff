// benchutil.cpp - clock, allocation counter lookup and peak memory.
#include "bench/benchutil.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

double nowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int64_t allocationCalls() {
    using CountFn = uint64_t (*)();
    static const CountFn count =
        reinterpret_cast<CountFn>(dlsym(RTLD_DEFAULT, "benchAllocationCalls"));
    return count ? static_cast<int64_t>(count()) : -1;
}

long peakRssKiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
