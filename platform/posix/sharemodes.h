// sharemodes.h - who may open a file while others hold it open.
//
// Each opener that reads or writes states what it does (its access) and
// what it lets later openers do (its share mode); an open whose access an
// earlier opener does not share, or whose share mode does not allow an
// earlier opener's access, is refused with ERROR_SHARING_VIOLATION. Within
// the process the openers are counted per file (device and inode); other
// processes see them through advisory record locks on bytes far beyond any
// real content, which a process of ours sets and tests the same way.
#pragma once

#include "platform/posix/win32_api.h"

#include <compare>
#include <cstdint>
#include <sys/types.h>

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const FileId&) const = default;
};

// One opener's standing on a file, held for as long as its handle is open.
// Empty when the opener neither reads nor writes (it then conflicts with
// nobody).
class ShareClaim {
  public:
    ShareClaim() = default;
    ShareClaim(const ShareClaim&) = delete;
    ShareClaim& operator=(const ShareClaim&) = delete;
    ~ShareClaim();

    // Joins the openers of the file open on fd: ERROR_SUCCESS, or
    // ERROR_SHARING_VIOLATION when an opener of this or another process
    // forbids it. Marks fd so that other processes see the opener; fd -1
    // stands for a file kept in memory, which no other process sees.
    DWORD acquire(int fd, const FileId& id, DWORD dwAccess, DWORD dwShareMode);

  private:
    FileId id_{};
    uint64_t uSerial_ = 0; // 0: no claim
};

// ERROR_SUCCESS when the file may be deleted: every opener, in this process
// and (as far as its record locks show) in others, shares deletion.
// lpszPath is opened only to test the other processes' marks; null for a
// file that only this process can see (one kept in memory).
DWORD platformCheckDeleteSharing(const FileId& id, const char* lpszPath);
