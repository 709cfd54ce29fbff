// filecheck.cpp - file checks that also see a failure the record could
// not hold.
#include "delimfae/filecheck.h"

#include "delimfae/guard.h"
#include "lib/ktio/fsfile.h"
#include "lib/ktsync/checkfile.h"
#include "lib/ktsync/jumperrs.h"
#include "lib/ktutil/resultcodes.h"

void failFile(MemHandle hFsFile, int16_t wStatus, int16_t wLine) {
    // The error the failed operation left, before the lock for the name
    // clears it. The name, when the record can be locked now; the report is
    // made while it is locked, as checkFileStatus does.
    const DWORD dwSysError = GetLastError();
    const auto* lpFile = static_cast<const FsFile*>(memlock(hFsFile));
    reportError(KIND_FILE, wStatus, dwSysError, lpFile ? lpFile->szFileName : nullptr, 0, 0,
                kEngineModule, wLine);
    if (lpFile)
        memunlock(hFsFile);
    ktLongJump(&jumpGuard, wStatus);
}

void failMemory(int16_t wLine) {
    reportMemError(memFullErr, kEngineModule, wLine);
    ktLongJump(&jumpGuard, memFullErr);
}

void checkFileOp(MemHandle hFsFile, int16_t wResult, int16_t wLine) {
    checkFileStatus(hFsFile, &jumpGuard, kEngineModule, wLine);
    if (wResult != 0)
        failFile(hFsFile, wResult, wLine);
}

void checkFileQuery(MemHandle hFsFile, int16_t wLine) {
    // checkFileStatus leaves the last error as the operation left it.
    checkFileStatus(hFsFile, &jumpGuard, kEngineModule, wLine);
    if (GetLastError() != ERROR_SUCCESS)
        failFile(hFsFile, fsgeterr(), wLine);
}

void failTooManyFields(MemHandle hFsFile) {
    constexpr int16_t LINE_TOO_MANY_FIELDS = 1296;
    const auto* lpFile = hFsFile ? static_cast<const FsFile*>(memlock(hFsFile)) : nullptr;
    reportError(KIND_STATUS, TOO_MANY_FIELDS, 0, lpFile ? lpFile->szFileName : nullptr, 0, 0,
                kEngineModule, LINE_TOO_MANY_FIELDS);
    if (lpFile)
        memunlock(hFsFile);
    ktLongJump(&jumpGuard, TOO_MANY_FIELDS);
}
