// errnomap.cpp - system error numbers as Win32 error codes.
#include "platform/posix/errnomap.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

DWORD win32ErrorFromErrno(int err, IoKind kind) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EIO:
        return kind == IoKind::Write ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EINVAL:
    case EOVERFLOW:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EAGAIN:
        return ERROR_LOCK_VIOLATION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

namespace {

// True when the folder part of the name does not exist (or is no folder).
bool folderMissing(const char* lpszPath) {
    const std::string path(lpszPath);
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return false; // the current folder or the root
    struct stat st;
    if (stat(path.substr(0, slash).c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return !S_ISDIR(st.st_mode);
}

} // namespace

DWORD win32ErrorForPath(int err, const char* lpszPath) {
    if (err == ENOENT && lpszPath) {
        try {
            if (folderMissing(lpszPath))
                return ERROR_PATH_NOT_FOUND;
        } catch (...) {
            // No memory to look further: the plain answer stands.
        }
    }
    return win32ErrorFromErrno(err);
}
