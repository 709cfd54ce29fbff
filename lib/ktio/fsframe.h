// fsframe.h - the frames the file operations share: the record locked for
// the operation's duration, the result of a system call, the transfers'
// frame and the moves of the file position.
#pragma once

#include "lib/ktio/fsfile.h"
#include "lib/ktutil/resultcodes.h"

// Locks an FsFile record for one operation and unlocks it at the end. The
// thread's last-error value survives the unlock, which may clear it, so
// that the checks see what the system call left. A lock that fails always
// leaves an error behind (ERROR_INVALID_HANDLE when the heap named none),
// so that the operation's failure can never read as a success.
class FsRecordLock {
  public:
    explicit FsRecordLock(MemHandle hFile)
        : hFile_(hFile), lpFile_(static_cast<FsFile*>(memlock(hFile))) {
        if (!lpFile_ && GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_INVALID_HANDLE);
    }
    ~FsRecordLock() {
        if (!lpFile_)
            return;
        const DWORD dwErr = GetLastError();
        memunlock(hFile_);
        SetLastError(dwErr);
    }
    FsRecordLock(const FsRecordLock&) = delete;
    FsRecordLock& operator=(const FsRecordLock&) = delete;

    // The locked record, or null when it could not be locked.
    FsFile* get() const { return lpFile_; }

  private:
    MemHandle hFile_;
    FsFile* lpFile_;
};

// The result code of a system call: 0 on success, which also clears the
// last-error value; otherwise the code of the error the call left.
inline int16_t fsresult(bool bSucceeded) {
    if (bSucceeded)
        SetLastError(ERROR_SUCCESS);
    return fsgeterr();
}

// Stores a result in the record and returns it.
inline int16_t fsstore(FsFile* lpFile, int16_t wResult) {
    lpFile->lLastStatus = wResult;
    return wResult;
}

// For operations that use the name: the refusal of a record whose name
// fsnew could not keep, as a result code (0 when the name is good).
inline int16_t fsnameerror(const FsFile* lpFile) {
    if (lpFile->dwNameError == 0)
        return 0;
    SetLastError(lpFile->dwNameError);
    return fsgeterr();
}

// The frame of the operations that work on the file's name (open, create,
// delete): the record locked, a name fsnew refused answered with that
// refusal, otherwise op(record) as the result; every answer is stored. A
// record that cannot be locked answers fsgeterr() and stores nothing.
template <class Op> int16_t fsnamedop(MemHandle hFile, Op op) {
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return fsgeterr();
    if (const int16_t wRefused = fsnameerror(f))
        return fsstore(f, wRefused);
    return fsstore(f, op(*f));
}

// What one transfer did.
struct FsTransfer {
    bool bLocked;    // false: the record could not be locked, nothing was tried or stored
    int16_t wResult; // 0, or the result code of the failure
    uint32_t uDone;  // bytes moved, also by a transfer that failed part way
};

// The frame of the transfers (read and write, every form): the record
// locked, op(record, &done) as the one system call, and its result stored
// whatever it is, so that the check after a good transfer judges this
// transfer and not a failure before it.
template <class Op> FsTransfer fstransfer(MemHandle hFile, Op op) {
    const FsRecordLock lock(hFile);
    FsFile* f = lock.get();
    if (!f)
        return {false, fsgeterr(), 0};
    DWORD dwDone = 0;
    const bool bDone = op(*f, &dwDone);
    return {true, fsstore(f, fsresult(bDone)), dwDone};
}

// A transfer's answer in the 16-bit forms: the count, or the result code.
inline int16_t fsanswer16(const FsTransfer& t) {
    return t.wResult != 0 ? t.wResult : static_cast<int16_t>(t.uDone);
}

// The same in the 32-bit forms, which answer 0 for a record that could not
// be locked.
inline int32_t fsanswer32(const FsTransfer& t) {
    if (!t.bLocked)
        return 0;
    return t.wResult != 0 ? int32_t{t.wResult} : static_cast<int32_t>(t.uDone);
}

// True when a transfer may be tried: nothing moves to or from a null
// buffer, nor for a negative count; both fail as an invalid parameter.
inline bool fstransferable(const void* lpBuf, int64_t llLen) {
    if (lpBuf && llLen >= 0)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// One SetFilePointer. Its failure value 0xFFFFFFFF is also a position (the
// last byte of a file of 4 GiB - 1 bytes), so the last error, cleared
// before the call, tells the two apart, as the platform asks. *lpdwLow gets
// the new position's low part, *lpHigh (when given) its high part.
inline bool fsmove(HANDLE h, LONG lDistance, PLONG lpHigh, DWORD dwMethod, DWORD* lpdwLow) {
    SetLastError(ERROR_SUCCESS);
    *lpdwLow = SetFilePointer(h, lDistance, lpHigh, dwMethod);
    return *lpdwLow != INVALID_SET_FILE_POINTER || GetLastError() == ERROR_SUCCESS;
}
