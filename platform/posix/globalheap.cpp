// globalheap.cpp - the global heap: movable blocks behind checked handles,
// and fixed blocks known by their address.
//
// A movable block's handle stays the same for its whole life; its storage
// may change at every GlobalReAlloc. By default a reallocation of an
// unlocked block always takes new storage and poisons and frees the old, so
// that an address kept across it is caught at once.
#include "platform/posix/faults.h"
#include "platform/posix/handletable.h"
#include "platform/posix/win32_api.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
    unsigned char* lpData = nullptr; // null: a movable block without storage
    size_t cbSize = 0;
    uint32_t uLocks = 0;
};

constexpr unsigned char kPoison = 0xDD;
// A 32-bit process has 2 GiB of address space of its own: no larger block
// can exist, and none is asked of the allocator.
constexpr SIZE_T kMaxBlock = 0x7FFFFFFF;

std::mutex g_mutex;
HandleTable<Block> g_movable(HandleKind::Heap);
std::unordered_map<const void*, size_t> g_fixed; // address -> size
std::atomic<bool> g_bMovingRealloc{true};

unsigned char* allocStorage(size_t cb, bool bZero) {
    if (cb > kMaxBlock)
        return nullptr;
    // At least one byte, so that even an empty fixed block has an address
    // of its own.
    void* p = bZero ? std::calloc(cb ? cb : 1, 1) : std::malloc(cb ? cb : 1);
    return static_cast<unsigned char*>(p);
}

void releaseStorage(unsigned char* p, size_t cb) {
    if (!p)
        return;
    std::memset(p, kPoison, cb);
    std::free(p);
}

// New storage of cbNew bytes holding the old content; null when none is
// left. The old storage is the caller's to release.
unsigned char* copyStorage(const unsigned char* lpOld, size_t cbOld, size_t cbNew, bool bZero) {
    unsigned char* p = allocStorage(cbNew, false);
    if (!p)
        return nullptr;
    const size_t keep = std::min(cbOld, cbNew);
    if (keep)
        std::memcpy(p, lpOld, keep);
    if (bZero && cbNew > keep)
        std::memset(p + keep, 0, cbNew - keep);
    return p;
}

// Records a fixed block; false when the record itself finds no memory.
bool rememberFixed(const void* p, size_t cb) {
    try {
        g_fixed.emplace(p, cb);
        return true;
    } catch (...) {
        return false;
    }
}

// Resizes without moving: a shrink always, a growth only into the spare
// room the allocator already gave the storage.
bool resizeInPlace(unsigned char* p, size_t& cbSize, size_t cbNew, bool bZero) {
    if (cbNew > cbSize && cbNew > malloc_usable_size(p))
        return false;
    if (bZero && cbNew > cbSize)
        std::memset(p + cbSize, 0, cbNew - cbSize);
    cbSize = cbNew;
    return true;
}

HGLOBAL reallocMovable(HGLOBAL hMem, Block& b, SIZE_T dwBytes, UINT uFlags) {
    const bool bZero = (uFlags & GMEM_ZEROINIT) != 0;
    if (uFlags & GMEM_MODIFY)
        return hMem; // no attribute of ours changes
    if (dwBytes == 0) {
        // An unlocked block gives up its storage; a locked one cannot.
        if (b.uLocks) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        releaseStorage(b.lpData, b.cbSize);
        b.lpData = nullptr;
        b.cbSize = 0;
        return hMem;
    }
    if (!b.lpData) {
        b.lpData = allocStorage(dwBytes, bZero);
        if (!b.lpData) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b.cbSize = dwBytes;
        return hMem;
    }
    // A locked block moves only when the caller allows it explicitly.
    if (b.uLocks && !(uFlags & GMEM_MOVEABLE)) {
        if (!resizeInPlace(b.lpData, b.cbSize, dwBytes, bZero)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return hMem;
    }
    unsigned char* p;
    if (g_bMovingRealloc.load(std::memory_order_relaxed)) {
        p = copyStorage(b.lpData, b.cbSize, dwBytes, bZero);
        if (p)
            releaseStorage(b.lpData, b.cbSize);
    } else {
        p = dwBytes > kMaxBlock ? nullptr
                                : static_cast<unsigned char*>(std::realloc(b.lpData, dwBytes));
        if (p && bZero && dwBytes > b.cbSize)
            std::memset(p + b.cbSize, 0, dwBytes - b.cbSize);
    }
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b.lpData = p;
    b.cbSize = dwBytes;
    return hMem;
}

HGLOBAL reallocFixed(HGLOBAL hMem, size_t& cbSize, SIZE_T dwBytes, UINT uFlags) {
    const bool bZero = (uFlags & GMEM_ZEROINIT) != 0;
    auto* lpOld = static_cast<unsigned char*>(hMem);
    if (uFlags & GMEM_MODIFY)
        return hMem;
    if (resizeInPlace(lpOld, cbSize, dwBytes, bZero))
        return hMem;
    // A fixed block moves only when allowed; its address is its handle.
    unsigned char* p =
        (uFlags & GMEM_MOVEABLE) ? copyStorage(lpOld, cbSize, dwBytes, bZero) : nullptr;
    if (!p || !rememberFixed(p, dwBytes)) {
        std::free(p);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    releaseStorage(lpOld, cbSize);
    g_fixed.erase(hMem); // cbSize refers into this entry: last use above
    return p;
}

} // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (platformFaultFires(PLATFORM_FAULT_ALLOC))
        return nullptr;
    const bool bZero = (uFlags & GMEM_ZEROINIT) != 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!(uFlags & GMEM_MOVEABLE)) {
        unsigned char* p = allocStorage(dwBytes, bZero);
        if (!p || !rememberFixed(p, dwBytes)) {
            std::free(p);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return p;
    }
    // A movable block of no bytes has no storage until it is grown.
    Block b;
    if (dwBytes) {
        b.lpData = allocStorage(dwBytes, bZero);
        if (!b.lpData) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b.cbSize = dwBytes;
    }
    HGLOBAL h = g_movable.insert(b);
    if (!h) {
        releaseStorage(b.lpData, b.cbSize);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return h;
}

LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
    if (platformFaultFires(PLATFORM_FAULT_LOCK))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Block* b = g_movable.find(hMem)) {
        if (!b->lpData) {
            SetLastError(ERROR_DISCARDED);
            return nullptr;
        }
        ++b->uLocks;
        return b->lpData;
    }
    if (g_fixed.count(hMem))
        return hMem;
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Block* b = g_movable.find(hMem)) {
        if (b->uLocks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        if (--b->uLocks != 0)
            return TRUE;
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    // A fixed block is never counted as locked.
    if (g_fixed.count(hMem))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    if (platformFaultFires(PLATFORM_FAULT_REALLOC))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Block* b = g_movable.find(hMem))
        return reallocMovable(hMem, *b, dwBytes, uFlags);
    auto it = g_fixed.find(hMem);
    if (it != g_fixed.end())
        return reallocFixed(hMem, it->second, dwBytes, uFlags);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (Block* b = g_movable.find(hMem))
        return b->cbSize;
    auto it = g_fixed.find(hMem);
    if (it != g_fixed.end())
        return it->second;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
    if (!hMem)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    Block b;
    if (g_movable.erase(hMem, &b)) {
        // A block may be freed while it is locked.
        releaseStorage(b.lpData, b.cbSize);
        return nullptr;
    }
    auto it = g_fixed.find(hMem);
    if (it != g_fixed.end()) {
        releaseStorage(static_cast<unsigned char*>(hMem), it->second);
        g_fixed.erase(it);
        return nullptr;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
}
}

void platformTestSetMovingRealloc(bool bMove) {
    g_bMovingRealloc.store(bMove, std::memory_order_relaxed);
}
