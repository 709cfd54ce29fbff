// faults.cpp - failures on request, for the tests.
#include "platform/posix/faults.h"

#include <atomic>
#include <mutex>

namespace {

struct Fault {
    uint32_t uRemaining = 0; // calls until the failing one; 0 when not armed
    DWORD dwError = 0;
};

std::mutex g_mutex;
Fault g_faults[PLATFORM_FAULT_COUNT];
std::atomic<unsigned> g_uArmed{0}; // number of armed faults

} // namespace

bool platformFaultFires(PlatformFaultOp op) {
    if (g_uArmed.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Fault& f = g_faults[op];
    if (f.uRemaining == 0 || --f.uRemaining != 0)
        return false;
    g_uArmed.fetch_sub(1, std::memory_order_release);
    SetLastError(f.dwError);
    return true;
}

extern "C" {

bool platformTestFaultsSupported() {
    return true;
}

bool platformTestInjectFault(PlatformFaultOp op, uint32_t nth, DWORD dwError) {
    if (static_cast<unsigned>(op) >= PLATFORM_FAULT_COUNT || nth == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Fault& f = g_faults[op];
    if (f.uRemaining == 0)
        g_uArmed.fetch_add(1, std::memory_order_release);
    f.uRemaining = nth;
    f.dwError = dwError;
    return true;
}

void platformTestClearFaults() {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Fault& f : g_faults)
        f = Fault{};
    g_uArmed.store(0, std::memory_order_release);
}
}
