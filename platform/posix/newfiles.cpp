// newfiles.cpp - private new files and folders, on Linux.
#include "platform/newfiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptor serves only fsync, which takes a read-only one, so folders work too; the caller's
// flags say what the path may be.
bool syncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool bSynced = fsync(fd) == 0 || errno == EINVAL; // a file system that keeps nothing back
    close(fd);
    return bSynced;
}

} // namespace

std::FILE* platformCreateNewFile(const std::string& path) {
    // O_EXCL refuses a name already there, even a dangling link, with EEXIST, so success means
    // this call made the file.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
             S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        // close and unlink may change errno, and the caller needs fdopen's reason. Without the
        // unlink, the empty file left behind would make a retry fail.
        const int nErr = errno;
        close(fd);
        unlink(path.c_str());
        errno = nErr;
    }
    return f;
}

// False for an existing folder too (EEXIST).
bool platformMakePrivateFolder(const std::string& path) {
    return mkdir(path.c_str(), S_IRWXU) == 0;
}

bool platformFlushFile(const std::string& path) {
    return syncPath(path, O_RDONLY | O_NOFOLLOW);
}

// Flushing a file need not save its entry in the folder; after a create or rename, this does.
bool platformFlushFolder(const std::string& folder) {
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}
