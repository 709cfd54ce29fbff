// fsread.cpp - one read from the current position of the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

// Fills the caller's buffer with a single ReadFile. The entry points share readOnce and differ in
// the width of the length and in how they answer from its FsTransfer.
#define FSREAD_PATH "LIB\\KTIO\\fsread"

namespace {

// One ReadFile of llLen bytes into lpBuf.
FsTransfer readOnce(MemHandle hFile, void* lpBuf, int64_t llLen) {
    return fstransfer(hFile, [&](FsFile& f, DWORD* lpdwRead) {
        // The check comes first, and a refusal skips ReadFile. The 64-bit llLen brings a negative
        // length here unchanged; the cast alone would turn -1 into 4294967295.
        return fstransferable(lpBuf, llLen) &&
               ReadFile(f.hWinFile, lpBuf, static_cast<DWORD>(llLen), lpdwRead, nullptr) != FALSE;
    });
}

} // namespace

int16_t fsread(MemHandle hFile, void* lpBuf, uint16_t uwLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSREAD_PATH, 29);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSREAD_PATH, 30);
    // "uwLen >= 0" (line 31) holds for every unsigned count.
    return fsanswer16(readOnce(hFile, lpBuf, uwLen));
}

// lpuwRead must be valid: the count is stored through it whatever the result.
int16_t fsreadcount(MemHandle hFile, void* lpBuf, uint16_t uwLen, uint16_t* lpuwRead) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSREAD_PATH, 29);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSREAD_PATH, 30);
    const FsTransfer t = readOnce(hFile, lpBuf, uwLen);
    *lpuwRead = static_cast<uint16_t>(t.uDone);
    return t.wResult;
}

int32_t fsread32(MemHandle hFile, void* lpBuf, int32_t lLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSREAD_PATH, 56);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSREAD_PATH, 57);
    KT_ASSERT(lLen >= 0, "lLen >= 0", FSREAD_PATH, 58);
    return fsanswer32(readOnce(hFile, lpBuf, lLen));
}
