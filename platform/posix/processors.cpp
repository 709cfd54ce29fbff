// processors.cpp - the machine's processors and those the process may use.
//
// Masks are 32 bits wide, as Windows gives them to a 32-bit process:
// processor n is bit n % 32, so that on a machine of more processors every
// one the process may use still sets a bit.
#include "platform/posix/win32_api.h"

#include <sched.h>
#include <unistd.h>

namespace {

constexpr unsigned kMaskBits = 32;

DWORD_PTR bitOf(unsigned cpu) {
    return DWORD_PTR{1} << (cpu % kMaskBits);
}

// The processors the calling thread may run on; 0 when the system does
// not tell.
DWORD_PTR affinityMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    DWORD_PTR mask = 0;
    for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            mask |= bitOf(cpu);
    }
    return mask;
}

// Processors by the system's numbering (the configured ones, offline
// processors among them); at least one.
unsigned configuredProcessors() {
    const long n = sysconf(_SC_NPROCESSORS_CONF);
    return n > 0 ? static_cast<unsigned>(n) : 1;
}

DWORD_PTR systemMask() {
    DWORD_PTR mask = 0;
    const unsigned n = configuredProcessors();
    for (unsigned cpu = 0; cpu < n && cpu < kMaskBits; ++cpu)
        mask |= bitOf(cpu);
    // The processors the process may use are always the system's.
    return mask | affinityMask();
}

} // namespace

extern "C" {

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    SYSTEM_INFO si{};
    si.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    const long page = sysconf(_SC_PAGESIZE);
    si.dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    si.dwAllocationGranularity = si.dwPageSize;
    // The bounds of a 32-bit Windows process's own part of the address
    // space, as the global heap counts it.
    si.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x00010000});
    si.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFEFFFF});
    si.dwActiveProcessorMask = systemMask();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    si.dwNumberOfProcessors = online <= 0                ? 1
                              : online > long{kMaskBits} ? kMaskBits
                                                         : static_cast<DWORD>(online);
    // The processor's type, level and revision are not told (0).
    *lpSystemInfo = si;
}

HANDLE WINAPI GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(intptr_t{-1});
}

BOOL WINAPI GetProcessAffinityMask(HANDLE hProcess, PDWORD_PTR lpProcessAffinityMask,
                                   PDWORD_PTR lpSystemAffinityMask) {
    if (hProcess != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpProcessAffinityMask || !lpSystemAffinityMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD_PTR system = systemMask();
    const DWORD_PTR process = affinityMask();
    *lpSystemAffinityMask = system;
    *lpProcessAffinityMask = process ? process : system;
    return TRUE;
}
}
