// fs_helpers.h - FsFile records in the file layer's tests.
#pragma once

#include "lib/ktio/fsfile.h"

#include <string>

// A copy of the record as it stands. The thread's last-error value is
// kept, so that a look at the record disturbs nothing a check reads.
inline FsFile recordOf(MemHandle hFile) {
    const DWORD dwErr = GetLastError();
    FsFile copy = *static_cast<FsFile*>(memlock(hFile));
    memunlock(hFile);
    SetLastError(dwErr);
    return copy;
}

inline void setStoredStatus(MemHandle hFile, int32_t lStatus) {
    const DWORD dwErr = GetLastError();
    static_cast<FsFile*>(memlock(hFile))->lLastStatus = lStatus;
    memunlock(hFile);
    SetLastError(dwErr);
}

// A record for a name, closed and freed at the end of the scope.
class FsRecord {
  public:
    explicit FsRecord(const std::string& name) : h_(fsnew(name.c_str(), 0, 0, 0, 1001)) {}
    ~FsRecord() {
        if (recordOf(h_).hWinFile)
            fsclose(h_);
        fsdispose(h_);
    }
    FsRecord(const FsRecord&) = delete;
    FsRecord& operator=(const FsRecord&) = delete;

    MemHandle get() const { return h_; }
    operator MemHandle() const { return h_; }
    FsFile record() const { return recordOf(h_); }
    int16_t stored() const { return static_cast<int16_t>(record().lLastStatus & 0xFFFF); }

  private:
    MemHandle h_;
};
