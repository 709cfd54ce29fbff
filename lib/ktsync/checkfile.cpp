// checkfile.cpp - the file-status check: a failure stored in an FsFile
// record is reported to the host and ends the call.
#include "lib/ktsync/checkfile.h"

#include "lib/ktio/fsfile.h"
#include "lib/ktutil/ktassert.h"
#include "platform/win32.h"

void checkFileStatus(MemHandle hFsFile, KtJumpBuf* localJump, const char* lpszModule,
                     int16_t wLine) {
    // The error the failed operation left, before the lock can touch it.
    const DWORD dwSysError = GetLastError();
    KT_ASSERT(hFsFile != nullptr, "hFsFile != NULL", JUMPERRS_PATH, 104);
    KT_ASSERT(localJump != nullptr, "localJump != NULL", JUMPERRS_PATH, 105);
    const FsFile* lpFile = static_cast<const FsFile*>(memlock(hFsFile));
    KT_ASSERT(lpFile != nullptr, "lpFile != NULL", JUMPERRS_PATH, 108);
    if (!lpFile)
        return;
    const auto wStatus = static_cast<int16_t>(lpFile->lLastStatus & 0xFFFF);
    if (wStatus == 0) {
        memunlock(hFsFile);
        SetLastError(dwSysError);
        return;
    }
    // The record stays locked while the handler runs: the name is in it.
    ErrorReport report;
    initErrorReport(&report, KIND_FILE, wStatus, lpszModule, wLine);
    report.lSysError = dwSysError;
    report.lpszFileName = lpFile->szFileName;
    callErrorHandler(&report);
    memunlock(hFsFile);
    ktLongJump(localJump, wStatus);
}
