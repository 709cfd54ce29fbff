// handleregion.cpp - the address range handle values are taken from.
#include "platform/posix/handletable.h"

#include <mutex>
#include <sys/mman.h>

namespace {

// Every kind's part has the same size, whatever the slot type.
constexpr uintptr_t kPartSize = HandleTable<int>::kRegionSize;

uintptr_t reserve() {
    // No access and no backing store: the range only occupies addresses.
    void* p = mmap(nullptr, kPartSize * kHandleKinds, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? 0 : reinterpret_cast<uintptr_t>(p);
}

} // namespace

uintptr_t platformHandleRegion(HandleKind kind) {
    static const uintptr_t base = reserve();
    if (base == 0)
        return 0;
    return base + kPartSize * static_cast<unsigned>(kind);
}
