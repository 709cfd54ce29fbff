// ktmemw32.cpp - length-prefixed movable memory blocks.
//
// A block's first 4 bytes hold the data length; memlock hands out the
// address just past them. No operation touches the heap through a null
// handle: where the heap would be called with one, the call is skipped and
// the last-error value says ERROR_INVALID_HANDLE, as the heap would.
#include "lib/ktutil/ktmemw32.h"

#include "lib/ktutil/ktassert.h"

#include <cstring>

namespace {

constexpr uint32_t LENGTH_WORD = 4;
// Largest data length a growth may produce.
constexpr uint64_t MAX_GROWN_DATA = KTMAXGROWN - LENGTH_WORD;

uint32_t readLength(const void* lpBlock) {
    uint32_t len;
    std::memcpy(&len, lpBlock, sizeof len);
    return len;
}

void writeLength(void* lpBlock, uint32_t len) {
    std::memcpy(lpBlock, &len, sizeof len);
}

// GlobalLock, refusing a null handle without calling the heap.
void* lockBlock(MemHandle h) {
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return GlobalLock(h);
}

} // namespace

MemHandle memnew(int32_t lSize) {
    KT_ASSERT(lSize >= 0, "lSize >= 0", KTMEM_PATH, 28);
    // "lSize <= KTMAXBLOCK" (line 29) holds for every int32_t.
    if (lSize < 0)
        return nullptr;
    const MemHandle h = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(lSize) + LENGTH_WORD);
    if (!h)
        return nullptr;
    void* p = GlobalLock(h);
    KT_ASSERT(p != nullptr, "p != NULL", KTMEM_PATH, 36);
    if (!p) {
        // A block without its length word is never handed out.
        const DWORD dwErr = GetLastError();
        GlobalFree(h);
        SetLastError(dwErr);
        return nullptr;
    }
    writeLength(p, static_cast<uint32_t>(lSize));
    GlobalUnlock(h);
    SetLastError(ERROR_SUCCESS);
    return h;
}

void* memlock(MemHandle h) {
    KT_ASSERT(h != nullptr, "h != NULL", KTMEM_PATH, 62);
    char* p = static_cast<char*>(lockBlock(h));
    KT_ASSERT(p != nullptr, "p != NULL", KTMEM_PATH, 66);
    return p ? p + LENGTH_WORD : nullptr;
}

void memunlock(MemHandle h) {
    KT_ASSERT(h != nullptr, "h != NULL", KTMEM_PATH, 52);
    if (h)
        GlobalUnlock(h);
}

void memfree(MemHandle h) {
    KT_ASSERT(h != nullptr, "h != NULL", KTMEM_PATH, 79);
    if (!h)
        return;
    const HGLOBAL hFreeSuccess = GlobalFree(h);
    KT_ASSERT(hFreeSuccess == nullptr, "hFreeSuccess == NULL", KTMEM_PATH, 83);
}

uint32_t memlength(MemHandle h) {
    KT_ASSERT(h != nullptr, "h != NULL", KTMEM_PATH, 130);
    const void* pb = lockBlock(h);
    KT_ASSERT(pb != nullptr, "pb != NULL", KTMEM_PATH, 133);
    if (!pb)
        return 0;
    const uint32_t len = readLength(pb);
    GlobalUnlock(h);
    SetLastError(ERROR_SUCCESS);
    return len;
}

MemHandle memgrow(MemHandle h, uint32_t uAdded, const void* lpAdded, const MemGrowSite& site) {
    const uint32_t len = memlength(h);
    const uint64_t newLen = uint64_t{len} + uAdded;
    if (newLen > MAX_GROWN_DATA)
        return nullptr;
    HGLOBAL hNew = nullptr;
    if (h)
        hNew = GlobalReAlloc(h, static_cast<SIZE_T>(newLen + LENGTH_WORD), 0);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    KT_ASSERT(hNew != nullptr, "hNew != NULL", site.lpszPath, site.wReallocLine);
    if (!hNew)
        return nullptr;
    char* pb = static_cast<char*>(GlobalLock(hNew));
    KT_ASSERT(pb != nullptr, "pb != NULL", site.lpszPath, site.wLockLine);
    // A grown block that cannot be locked keeps its old length word, so its
    // data reads as before; the caller is told that the growth failed.
    if (!pb)
        return nullptr;
    writeLength(pb, static_cast<uint32_t>(newLen));
    if (lpAdded)
        std::memcpy(pb + LENGTH_WORD + len, lpAdded, uAdded);
    else
        std::memset(pb + LENGTH_WORD + len, 0, uAdded);
    GlobalUnlock(hNew);
    SetLastError(ERROR_SUCCESS);
    return hNew;
}

MemHandle memappend(const void* d, MemHandle h, int32_t l) {
    KT_ASSERT(h != nullptr, "h != NULL", KTMEM_PATH, 95);
    KT_ASSERT(d != nullptr, "d != NULL", KTMEM_PATH, 96);
    KT_ASSERT(l >= 0, "l >= 0", KTMEM_PATH, 97);
    // Nothing is read through a null source and no negative count is
    // appended: the block stays as it was.
    if (!d || l < 0)
        return nullptr;
    return memgrow(h, static_cast<uint32_t>(l), d, MemGrowSite{KTMEM_PATH, 103, 108});
}
