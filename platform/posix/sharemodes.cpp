// sharemodes.cpp - share modes within the process and across processes.
#include "platform/posix/sharemodes.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

struct Opener {
    uint64_t uSerial;
    DWORD dwAccess; // GENERIC_READ and/or GENERIC_WRITE
    DWORD dwShare;
};

struct Openers {
    std::mutex mutex;
    std::map<FileId, std::vector<Opener>> byFile;
    uint64_t uNextSerial = 1;
};

// The openers of every file. Claims end in the destructors of open files,
// and the file table is a static of its own: a handle still open at exit
// ends its claim while statics are being destroyed, in an order between
// files that nothing fixes. So this record is built in static storage on
// first use and never destroyed; its map holds memory only while files are
// open.
Openers& openers() {
    alignas(Openers) static unsigned char storage[sizeof(Openers)];
    static Openers* const p = new (storage) Openers;
    return *p;
}

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// The sharing rule, applied to an earlier opener (a1, s1) and a new one.
bool conflicts(DWORD a1, DWORD s1, DWORD a2, DWORD s2) {
    return ((a2 & GENERIC_READ) && !(s1 & FILE_SHARE_READ)) ||
           ((a2 & GENERIC_WRITE) && !(s1 & FILE_SHARE_WRITE)) ||
           ((a1 & GENERIC_READ) && !(s2 & FILE_SHARE_READ)) ||
           ((a1 & GENERIC_WRITE) && !(s2 & FILE_SHARE_WRITE));
}

// The marks other processes see: one byte each, far past any content. A
// process holds a shared lock on a mark's byte while it has that standing.
enum Mark : off_t {
    MARK_READS = 0,       // reads the file
    MARK_WRITES = 1,      // writes it
    MARK_DENIES_READ = 2, // does not share reading
    MARK_DENIES_WRITE = 3,
    MARK_DENIES_DELETE = 4,
    MARK_COUNT = 5
};
constexpr off_t kMarkBase = off_t{0x7FFFFFFF} << 32;

// Sets a mark; false when fd cannot carry it (a file open only for
// writing, or a file system without record locks): then other processes
// simply do not see this mark.
bool setMark(int fd, Mark m) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + m;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

void clearMarks(int fd) {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase;
    fl.l_len = MARK_COUNT;
    fcntl(fd, F_OFD_SETLK, &fl);
}

// True when an open file description other than fd's holds the mark.
bool othersHold(int fd, Mark m) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + m;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

// Announces the opener to other processes first and looks for conflicting
// marks afterwards, so that of two processes opening at the same moment
// at least one sees the other (both may then be refused, never both let
// in).
bool claimAcrossProcesses(int fd, DWORD a, DWORD s) {
    if (a & GENERIC_READ)
        setMark(fd, MARK_READS);
    if (a & GENERIC_WRITE)
        setMark(fd, MARK_WRITES);
    if (!(s & FILE_SHARE_READ))
        setMark(fd, MARK_DENIES_READ);
    if (!(s & FILE_SHARE_WRITE))
        setMark(fd, MARK_DENIES_WRITE);
    if (!(s & FILE_SHARE_DELETE))
        setMark(fd, MARK_DENIES_DELETE);
    const bool bConflict = ((a & GENERIC_READ) && othersHold(fd, MARK_DENIES_READ)) ||
                           ((a & GENERIC_WRITE) && othersHold(fd, MARK_DENIES_WRITE)) ||
                           (!(s & FILE_SHARE_READ) && othersHold(fd, MARK_READS)) ||
                           (!(s & FILE_SHARE_WRITE) && othersHold(fd, MARK_WRITES));
    if (bConflict)
        clearMarks(fd);
    return !bConflict;
}

} // namespace

DWORD ShareClaim::acquire(int fd, const FileId& id, DWORD dwAccess, DWORD dwShareMode) {
    const DWORD a = dwAccess & kReadWrite;
    if (a == 0)
        return ERROR_SUCCESS;
    Openers& all = openers();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.byFile.find(id);
    if (it != all.byFile.end()) {
        for (const Opener& o : it->second) {
            if (conflicts(o.dwAccess, o.dwShare, a, dwShareMode))
                return ERROR_SHARING_VIOLATION;
        }
    }
    // A file kept in memory (no descriptor) has no openers elsewhere.
    if (fd >= 0 && !claimAcrossProcesses(fd, a, dwShareMode))
        return ERROR_SHARING_VIOLATION;
    try {
        all.byFile[id].push_back(Opener{all.uNextSerial, a, dwShareMode});
    } catch (...) {
        clearMarks(fd);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    id_ = id;
    uSerial_ = all.uNextSerial++;
    return ERROR_SUCCESS;
}

ShareClaim::~ShareClaim() {
    if (uSerial_ == 0)
        return;
    Openers& all = openers();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.byFile.find(id_);
    if (it == all.byFile.end())
        return;
    std::vector<Opener>& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].uSerial == uSerial_) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (list.empty())
        all.byFile.erase(it);
}

DWORD platformCheckDeleteSharing(const FileId& id, const char* lpszPath) {
    {
        Openers& all = openers();
        std::lock_guard<std::mutex> lock(all.mutex);
        auto it = all.byFile.find(id);
        if (it != all.byFile.end()) {
            for (const Opener& o : it->second) {
                if (!(o.dwShare & FILE_SHARE_DELETE))
                    return ERROR_SHARING_VIOLATION;
            }
        }
    }
    // Marks of other processes; a file we cannot open for reading cannot be
    // tested and is left to the deletion itself.
    if (!lpszPath)
        return ERROR_SUCCESS;
    const int fd = open(lpszPath, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ERROR_SUCCESS;
    const bool bDenied = othersHold(fd, MARK_DENIES_DELETE);
    close(fd);
    return bDenied ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}
