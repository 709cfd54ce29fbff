// stopslots.h - the paths a program removes when it is stopped by a signal
// or a console event, kept where a handler can read them without locks or
// allocations: a slot is filled before it is marked as used, and unmarked
// before it is reused.
#pragma once

#include <atomic>
#include <csignal>
#include <cstring>

namespace stopslots {

constexpr int kSlots = 16;
constexpr size_t kPathBytes = 4096;
inline char aszPaths[kSlots][kPathBytes];
inline volatile sig_atomic_t abUsed[kSlots];

inline int take(const char* lpszPath) {
    const size_t n = std::strlen(lpszPath);
    if (n >= kPathBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (abUsed[i])
            continue;
        std::memcpy(aszPaths[i], lpszPath, n + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        abUsed[i] = 1;
        return i;
    }
    return -1;
}

inline void release(int nSlot) {
    if (nSlot >= 0 && nSlot < kSlots)
        abUsed[nSlot] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Calls removeFile for every used slot, then removeFolder: the files go
// first, then the folders that held them.
template <class F, class D> void removeAll(F removeFile, D removeFolder) {
    for (int i = 0; i < kSlots; ++i)
        if (abUsed[i])
            removeFile(aszPaths[i]);
    for (int i = 0; i < kSlots; ++i)
        if (abUsed[i])
            removeFolder(aszPaths[i]);
}

} // namespace stopslots
