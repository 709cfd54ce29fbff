// expbuff.cpp - growable buffers, and the growth of a block by zero bytes.
#include "lib/ktsync/expbuff.h"

#include "lib/ktutil/ktassert.h"
#include "platform/win32.h"

#include <cstring>

namespace {

// Largest data length a growth may produce (a block's length word is 4
// bytes).
constexpr uint64_t MAX_GROWN_DATA = KTMAXGROWN - 4;

// Takes a new or grown block into the buffer, locked. A null handle goes
// through the lock and measure as well (with their dialogs) and leaves the
// buffer without a block. A block that cannot be locked is freed, so that a
// buffer with a block always has its data address; the caller's memory
// check then finds no block.
void attachBlock(GrowBuffer* lpBuf, MemHandle hBlock) {
    lpBuf->hBlock = nullptr;
    lpBuf->lpData = nullptr;
    lpBuf->lCapacity = 0;
    char* lpData = static_cast<char*>(memlock(hBlock));
    if (!lpData && hBlock) {
        const DWORD dwErr = GetLastError();
        memfree(hBlock);
        SetLastError(dwErr);
        return;
    }
    lpBuf->hBlock = hBlock;
    lpBuf->lpData = lpData;
    lpBuf->lCapacity = memlength(hBlock);
}

// A buffer without a block, with its reserve and growth step.
void resetBuffer(GrowBuffer* lpBuf) {
    std::memset(lpBuf, 0, sizeof *lpBuf);
    lpBuf->lReserve = GB_RESERVE;
    lpBuf->lGrowStep = GB_GROWSTEP;
}

} // namespace

void gbinit(GrowBuffer* lpBuf, int32_t lSize) {
    resetBuffer(lpBuf);
    attachBlock(lpBuf, memnew(lSize));
}

void gbrelease(GrowBuffer* lpBuf) {
    if (!lpBuf->hBlock)
        return;
    memfree(lpBuf->hBlock);
    std::memset(lpBuf, 0, sizeof *lpBuf);
}

void gbclear(GrowBuffer* lpBuf) {
    if (!lpBuf->hBlock)
        return;
    lpBuf->lCapacity = memlength(lpBuf->hBlock);
    std::memset(lpBuf->lpData, 0, lpBuf->lCapacity);
}

// Sizes are worked out in 64 bits: n near the top of its range asks for
// more than any block holds, and the buffer then gets none.
int16_t gbreserve(GrowBuffer* lpBuf, uint32_t n) {
    const uint64_t growth = uint64_t{n} + GB_RESERVE + GB_GROWSTEP;
    if (!lpBuf->hBlock) {
        if (growth <= static_cast<uint64_t>(KTMAXBLOCK)) {
            gbinit(lpBuf, static_cast<int32_t>(growth));
        } else {
            // More than any block holds: no block, as when the heap refuses.
            resetBuffer(lpBuf);
            attachBlock(lpBuf, nullptr);
        }
        return 1;
    }
    if (lpBuf->lCapacity >= uint64_t{n} + lpBuf->lReserve)
        return 0;
    const MemHandle hOld = lpBuf->hBlock;
    memunlock(hOld);
    const uint64_t added = uint64_t{n} + lpBuf->lReserve + lpBuf->lGrowStep;
    const MemHandle hNew =
        added > MAX_GROWN_DATA ? nullptr : expbuff(hOld, static_cast<uint32_t>(added));
    if (!hNew) {
        // The old block is the buffer's alone; it goes with the failure.
        const DWORD dwErr = GetLastError();
        memfree(hOld);
        SetLastError(dwErr);
    }
    attachBlock(lpBuf, hNew);
    return 1;
}

MemHandle expbuff(MemHandle theHdl, uint32_t newSize) {
    KT_ASSERT(theHdl != nullptr, "theHdl != NULL", EXPBUFF_PATH, 34);
    // "newSize >= 0" (line 35) holds for every unsigned count.
    return memgrow(theHdl, newSize, nullptr, MemGrowSite{EXPBUFF_PATH, 41, 46});
}
