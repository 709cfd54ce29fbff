// fsframe.h - the frame the file operations share: the record locked for
// the operation's duration, and the result of a system call.
#pragma once

#include "lib/ktio/fsfile.h"
#include "lib/ktutil/resultcodes.h"

// Locks an FsFile record for one operation and unlocks it at the end. The
// thread's last-error value survives the unlock, which may clear it, so
// that the checks see what the system call left.
class FsRecordLock {
  public:
    explicit FsRecordLock(MemHandle hFile)
        : hFile_(hFile), lpFile_(static_cast<FsFile*>(memlock(hFile))) {}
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
