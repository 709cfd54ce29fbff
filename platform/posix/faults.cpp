// faults.cpp - failures on request, for the tests.
#include "platform/posix/faults.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Makes a chosen later call of an operation fail. Tests arm one slot per operation;
// platformFaultFires and platformTransferLimit count calls down through countCall, and the call
// that reaches zero takes the stored error and empties the slot. The mutex guards the slots, while
// the atomic count of armed ones lets calls skip the lock when nothing is armed.
struct Fault {
    uint32_t uRemaining = 0; // calls until the failing one; 0 when not armed
    DWORD dwError = 0;
    bool bPartial = false; // a transfer that moves uBytes before it fails
    uint32_t uBytes = 0;
};

std::mutex g_mutex;
Fault g_faults[PLATFORM_FAULT_COUNT];
std::atomic<unsigned> g_uArmed{0}; // number of armed faults

// Counts one call of op; true (and the fault disarmed, copied to *lpOut)
// when it is the one to fail.
bool countCall(PlatformFaultOp op, Fault* lpOut) {
    if (g_uArmed.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Fault& f = g_faults[op];
    // Armed with 3, two calls pass and the third brings the counter to 0 and fails. Testing for 0
    // first keeps an unarmed slot from wrapping round.
    if (f.uRemaining == 0 || --f.uRemaining != 0)
        return false;
    g_uArmed.fetch_sub(1, std::memory_order_release);
    *lpOut = f;
    f = Fault{};
    return true;
}

bool arm(PlatformFaultOp op, uint32_t nth, const Fault& how) {
    if (static_cast<unsigned>(op) >= PLATFORM_FAULT_COUNT || nth == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    Fault& f = g_faults[op];
    // Arming an armed slot replaces its fault and must not count it twice, or g_uArmed would stay
    // above zero after it fires.
    if (f.uRemaining == 0)
        g_uArmed.fetch_add(1, std::memory_order_release);
    f = how;
    f.uRemaining = nth;
    return true;
}

} // namespace

bool platformFaultFires(PlatformFaultOp op) {
    Fault f;
    if (!countCall(op, &f))
        return false;
    SetLastError(f.dwError);
    return true;
}

size_t platformTransferLimit(PlatformFaultOp op, size_t uWanted, DWORD* lpdwError) {
    *lpdwError = ERROR_SUCCESS;
    Fault f;
    if (!countCall(op, &f))
        return uWanted;
    *lpdwError = f.dwError;
    // A partial fault of 10 bytes allows 10 of 100 wanted, but 4 of 4.
    return f.bPartial ? std::min<size_t>(uWanted, f.uBytes) : 0;
}

extern "C" {

bool platformTestFaultsSupported() {
    return true;
}

bool platformTestInjectFault(PlatformFaultOp op, uint32_t nth, DWORD dwError) {
    Fault how;
    how.dwError = dwError;
    return arm(op, nth, how);
}

bool platformTestInjectPartialFault(PlatformFaultOp op, uint32_t nth, uint32_t uBytes,
                                    DWORD dwError) {
    if (op != PLATFORM_FAULT_READ && op != PLATFORM_FAULT_WRITE)
        return false;
    Fault how;
    how.dwError = dwError;
    how.bPartial = true;
    how.uBytes = uBytes;
    return arm(op, nth, how);
}

bool platformTestFaultArmed(PlatformFaultOp op) {
    if (static_cast<unsigned>(op) >= PLATFORM_FAULT_COUNT ||
        g_uArmed.load(std::memory_order_acquire) == 0)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_faults[op].uRemaining != 0;
}

void platformTestClearFaults() {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Fault& f : g_faults)
        f = Fault{};
    // Reset under the lock, so the count matches the emptied slots.
    g_uArmed.store(0, std::memory_order_release);
}
}
