// existingfile.cpp - a file given new content in place, on Linux. The copy
// runs in a child process of its own session with every signal blocked:
// it finishes even when the command is stopped or killed, also with its
// whole process group, and then removes the file it copied.
#include "platform/existingfile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The reason for a failure, in the words the command uses elsewhere.
std::string reasonFor(int nErr) {
    return nErr == ENOSPC ? "the disk is full" : std::strerror(nErr);
}

int fdOf(intptr_t h) {
    return static_cast<int>(h);
}

// Runs in the child: only calls that are safe after fork. Answers 0, or
// the errno of the failure.
int copyAll(int fdFrom, int fdTo) {
    static char buf[1 << 16];
    off_t nAt = 0;
    // The room for the whole content first, the file's size unchanged: a
    // disk too full for it leaves the file as it was.
    struct stat st {};
    if (fstat(fdFrom, &st) == 0 && st.st_size > 0 &&
        fallocate(fdTo, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && errno == ENOSPC)
        return errno;
    for (;;) {
        const ssize_t nGot = read(fdFrom, buf, sizeof buf);
        if (nGot < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (nGot == 0)
            break;
        for (ssize_t nDone = 0; nDone < nGot;) {
            const ssize_t n = pwrite(fdTo, buf + nDone, static_cast<size_t>(nGot - nDone), nAt);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            nDone += n;
            nAt += n;
        }
    }
    if (ftruncate(fdTo, nAt) != 0 || (fsync(fdTo) != 0 && errno != EINVAL))
        return errno;
    return 0;
}

} // namespace

ExistingFile::~ExistingFile() {
    if (h_ != kNone)
        close(fdOf(h_));
}

bool ExistingFile::open(const std::string& path, std::string* lpReason) {
    return openAs(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, lpReason);
}

bool ExistingFile::create(const std::string& path, std::string* lpReason) {
    return openAs(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, lpReason);
}

bool ExistingFile::openAs(const std::string& path, uint32_t how, std::string* lpReason) {
    // 0666 less the umask, for a file made new.
    const int fd = ::open(path.c_str(), static_cast<int>(how), 0666);
    if (fd < 0) {
        *lpReason = reasonFor(errno);
        return false;
    }
    h_ = fd;
    path_ = path;
    return true;
}

bool ExistingFile::tryLock() {
    while (flock(fdOf(h_), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno != EWOULDBLOCK; // a file system without locks: nobody can hold one
    }
    return true;
}

bool ExistingFile::newFileTakesItsPlace() {
    return true;
}

void ExistingFile::passAttributesTo(const std::string& to) const {
    struct stat st {};
    if (fstat(fdOf(h_), &st) != 0)
        return;
    // Only a privileged program may give a file away; for others this
    // fails and the file keeps its new owner. The permissions come after,
    // since a change of owner clears the set-user-ID bits.
    if (chown(to.c_str(), st.st_uid, st.st_gid) != 0 &&
        chown(to.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0)
        errno = 0;
    chmod(to.c_str(), st.st_mode & 07777);
}

bool ExistingFile::replaceContent(const std::string& from, const std::string& folder,
                                  std::string* lpReason) {
    const int fdFrom = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fdFrom < 0) {
        *lpReason = reasonFor(errno);
        return false;
    }
    // The blocking mode: the file was opened without waiting for a reader.
    const int fd = fdOf(h_);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The requests to stop wait until the file is whole.
    sigset_t stops, old;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&stops, s);
    sigprocmask(SIG_BLOCK, &stops, &old);
    const char* lpszFrom = from.c_str();
    const char* lpszFolder = folder.c_str();
    const pid_t pid = fork();
    if (pid == 0) {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, nullptr);
        setsid();
        const int nErr = copyAll(fdFrom, fd);
        if (nErr == 0) {
            unlink(lpszFrom);
            rmdir(lpszFolder);
        }
        _exit(nErr == 0 ? 0 : nErr < 255 ? nErr : 255);
    }
    int nErr = 0;
    if (pid < 0) {
        // Without a process of its own the copy is made here, the stop
        // signals held off meanwhile.
        nErr = copyAll(fdFrom, fd);
        if (nErr == 0) {
            unlink(lpszFrom);
            rmdir(lpszFolder);
        }
    } else {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        nErr = WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
    }
    close(fdFrom);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (nErr != 0)
        *lpReason = reasonFor(nErr);
    return nErr == 0;
}

std::FILE* platformOpenStream(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EEXIST;
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (!f)
        close(fd);
    return f;
}

bool platformPutInPlace(const std::string& from, const std::string& to, bool bNew,
                        std::string* lpReason) {
    if (bNew) {
        // Set while the file is still in its private folder, where no link
        // can have been put in its place.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(from.c_str(), 0666 & ~mask);
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        *lpReason = reasonFor(errno);
        return false;
    }
    return true;
}
