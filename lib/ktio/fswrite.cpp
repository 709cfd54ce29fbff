// fswrite.cpp - one write at the current position of the record's file.
#include "lib/ktio/fsframe.h"
#include "lib/ktutil/ktassert.h"

// Sends the caller's bytes to the file with a single WriteFile. The entry points share writeOnce
// and differ in the width of the length and in how they answer from its FsTransfer.
#define FSWRITE_PATH "LIB\\KTIO\\fswrite"

namespace {

// One WriteFile of llLen bytes from lpBuf.
FsTransfer writeOnce(MemHandle hFile, const void* lpBuf, int64_t llLen) {
    return fstransfer(hFile, [&](FsFile& f, DWORD* lpdwWritten) {
        // A refusal here skips WriteFile, so a null buffer or negative length that got past an
        // ignored dialog is still tested before the cast to DWORD.
        return fstransferable(lpBuf, llLen) &&
               WriteFile(f.hWinFile, lpBuf, static_cast<DWORD>(llLen), lpdwWritten, nullptr) !=
                   FALSE;
    });
}

} // namespace

int16_t fswrite(MemHandle hFile, const void* lpBuf, uint16_t uwLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSWRITE_PATH, 29);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSWRITE_PATH, 30);
    // "uwLen >= 0" (line 31) holds for every unsigned count.
    return fsanswer16(writeOnce(hFile, lpBuf, uwLen));
}

// lpuwWritten must be valid: the count is stored through it on failure too, next to the returned
// result.
int16_t fswritecount(MemHandle hFile, const void* lpBuf, uint16_t uwLen, uint16_t* lpuwWritten) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSWRITE_PATH, 29);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSWRITE_PATH, 30);
    const FsTransfer t = writeOnce(hFile, lpBuf, uwLen);
    *lpuwWritten = static_cast<uint16_t>(t.uDone);
    return t.wResult;
}

int32_t fswrite32(MemHandle hFile, const void* lpBuf, int32_t lLen) {
    KT_ASSERT(hFile != nullptr, "hFile != NULL", FSWRITE_PATH, 59);
    KT_ASSERT(lpBuf != nullptr, "lpBuf != NULL", FSWRITE_PATH, 60);
    KT_ASSERT(lLen >= 0, "lLen >= 0", FSWRITE_PATH, 61);
    return fsanswer32(writeOnce(hFile, lpBuf, lLen));
}
