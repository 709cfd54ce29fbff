// processors.cpp - the processors the process may use, counted.
#include "platform/processors.h"

#include "platform/win32.h"

#include <bit>

// Counts the set bits of the process's affinity mask (0x0B gives 3), falls back to the machine's
// total, and restores the last-error value those calls may change.
unsigned platformProcessorCount() {
    const DWORD dwSaved = GetLastError();
    unsigned n = 0;
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        n = static_cast<unsigned>(std::popcount(process));
    if (n == 0) {
        SYSTEM_INFO si{};
        GetSystemInfo(&si);
        n = si.dwNumberOfProcessors;
    }
    SetLastError(dwSaved);
    return n ? n : 1;
}
