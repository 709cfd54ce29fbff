// recordindex.cpp - the record index's entries, its blocks and its
// doubling, and whether it still describes the file just opened.
#include "delimfae/recordindex.h"

#include "delimfae/filecheck.h"
#include "delimfae/guard.h"
#include "delimfae/reading/textstream.h"
#include "delimfae/readswitches.h"
#include "lib/ktsync/jumperrs.h"

#include <cstring>

namespace {

constexpr int16_t LINE_INDEX_MEMORY = 1312;

uint32_t capacityOf(const RecordIndex& x) {
    return x.lBlocks * reading::g_lIndexBlockEntries;
}

uint32_t& entryAt(RecordIndex& x, uint32_t j) {
    const uint32_t n = reading::g_lIndexBlockEntries;
    return x.alpBlock[j / n][j % n];
}

// One block more for entries (memory check line 1312).
void addBlock(RecordIndex& x) {
    const auto lBytes = static_cast<int32_t>(reading::g_lIndexBlockEntries * sizeof(uint32_t));
    const MemHandle h = memnew(lBytes);
    checkMemHandle(h, &jumpGuard, kEngineModule, LINE_INDEX_MEMORY);
    auto* lp = static_cast<uint32_t*>(memlock(h));
    if (!lp) {
        memfree(h);
        failMemory(LINE_INDEX_MEMORY);
    }
    x.ahBlock[x.lBlocks] = h;
    x.alpBlock[x.lBlocks] = lp;
    ++x.lBlocks;
}

// Room for one entry more: a new block while the bound allows one,
// otherwise every other entry dropped and the step doubled.
void makeRoom(RecordIndex& x) {
    if (x.lCount < capacityOf(x))
        return;
    const uint32_t lMostBlocks = reading::g_lIndexMostBlocks < INDEX_MAX_BLOCKS
                                     ? reading::g_lIndexMostBlocks
                                     : INDEX_MAX_BLOCKS;
    if (x.lBlocks < lMostBlocks) {
        addBlock(x);
        return;
    }
    // Entry j stood for row (j + 1) * K; entry 2i + 1 stands for row
    // (i + 1) * 2K.
    const uint32_t lKept = x.lCount / 2;
    for (uint32_t i = 0; i < lKept; ++i)
        entryAt(x, i) = entryAt(x, 2 * i + 1);
    x.lCount = lKept;
    x.lStep *= 2;
}

// The row whose end the next entry records.
uint64_t nextEntryRow(const RecordIndex& x) {
    return (uint64_t{x.lCount} + 1) * x.lStep;
}

void leadBytesOf(const TextStream& s, uint8_t abLead[32]) {
    std::memset(abLead, 0, 32);
    for (unsigned b = 0; b < 256; ++b) {
        if (s.abClass[b] & CC_LEAD)
            abLead[b / 8] = static_cast<uint8_t>(abLead[b / 8] | 1u << (b % 8));
    }
}

} // namespace

void ixReset(RecordIndex& x) {
    x.lCount = 0;
    x.lStep = reading::g_lIndexFirstStep != 0 ? reading::g_lIndexFirstStep : 1;
    x.lRows = 0;
    x.cFirstRow = -1;
    x.bComplete = 0;
}

void ixRelease(RecordIndex& x) {
    for (uint32_t i = 0; i < x.lBlocks; ++i) {
        memunlock(x.ahBlock[i]);
        memfree(x.ahBlock[i]);
        x.ahBlock[i] = nullptr;
        x.alpBlock[i] = nullptr;
    }
    x.lBlocks = 0;
    ixReset(x);
    x.bStamped = 0;
}

void ixFileOpened(RecordIndex& x, const TextStream& s, int16_t wDelimMode) {
    FsStamp stamp;
    // A file whose stamp cannot be had gets an index of its own for each open.
    const bool bStamped = fsgetstamp(static_cast<MemHandle>(s.hFsFile), &stamp) == 0;
    uint8_t abLead[32];
    leadBytesOf(s, abLead);
    const bool bSame = bStamped && x.bStamped && stamp == x.stamp && x.wDelimMode == wDelimMode &&
                       std::memcmp(abLead, x.abLead, sizeof abLead) == 0;
    if (!bSame) {
        ixReset(x);
        x.bStamped = bStamped ? 1 : 0;
        x.stamp = stamp;
        x.wDelimMode = wDelimMode;
        std::memcpy(x.abLead, abLead, sizeof abLead);
    }
    SetLastError(ERROR_SUCCESS);
    ixAtTop(x);
}

void ixExtend(RecordIndex& x, uint32_t lRow, uint32_t lNextPos) {
    if (lRow == nextEntryRow(x)) {
        makeRoom(x);
        // The step may have doubled, and this row be no longer due.
        if (lRow == nextEntryRow(x))
            entryAt(x, x.lCount++) = lNextPos;
    }
    x.lRows = lRow;
}

void ixMakeRoomFor(RecordIndex& x, uint32_t lRow) {
    if (lRow == x.lRows + 1 && !x.bComplete && lRow == nextEntryRow(x))
        makeRoom(x);
}
