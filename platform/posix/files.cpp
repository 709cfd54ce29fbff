// files.cpp - opening, creating and deleting files by name.
//
// A file without any write permission bit stands for a file with the
// read-only attribute: it is not opened for writing, truncated or deleted,
// whoever the process runs as. Folders are not opened as files.
#include "platform/posix/errnomap.h"
#include "platform/posix/faults.h"
#include "platform/posix/memfiles.h"
#include "platform/posix/openfile.h"
#include "platform/posix/win32_api.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

struct Request {
    const char* lpszName;
    bool bRead;
    bool bWrite;
    bool bTruncate; // the disposition empties an existing file
    mode_t mode;    // for a file created here
};

// Opens with the access mode the request needs. A file opened for writing
// is opened for reading too where permissions allow, so that the
// descriptor can carry the share-mode marks; what the handle may do is
// checked by the layer itself.
int openWith(const Request& r, int extraFlags) {
    const int base = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags;
    if (!r.bWrite && !r.bTruncate)
        return open(r.lpszName, base | O_RDONLY, r.mode);
    int fd = open(r.lpszName, base | O_RDWR, r.mode);
    if (fd < 0 && errno == EACCES && !r.bRead)
        fd = open(r.lpszName, base | O_WRONLY, r.mode);
    return fd;
}

// Opens by the creation disposition; -1 with errno set on failure.
int openByDisposition(const Request& r, DWORD dwDisposition, bool& bExisted) {
    switch (dwDisposition) {
    case CREATE_NEW:
        bExisted = false;
        return openWith(r, O_CREAT | O_EXCL);
    case OPEN_EXISTING:
    case TRUNCATE_EXISTING:
        bExisted = true;
        return openWith(r, 0);
    default: // OPEN_ALWAYS, CREATE_ALWAYS
        // Tell an existing file from a new one; retry when the file comes
        // or goes between the two attempts.
        for (int attempt = 0; attempt < 16; ++attempt) {
            int fd = openWith(r, 0);
            if (fd >= 0 || errno != ENOENT) {
                bExisted = true;
                return fd;
            }
            fd = openWith(r, O_CREAT | O_EXCL);
            if (fd >= 0 || errno != EEXIST) {
                bExisted = false;
                return fd;
            }
        }
        errno = EBUSY;
        return -1;
    }
}

HANDLE fail(DWORD dwError) {
    SetLastError(dwError);
    return INVALID_HANDLE_VALUE;
}

// The handle for a file kept in memory, as createFile gives one for a file
// on disk.
HANDLE addMemoryFile(std::shared_ptr<OpenFile> file, const Request& r, DWORD dwDisposition,
                     DWORD dwShareMode) {
    bool bExisted = false;
    DWORD dwError = ERROR_SUCCESS;
    // Sharing is settled before an existing file is emptied.
    file->mem = platformOpenMemoryFile(r.lpszName, dwDisposition, &bExisted, &dwError);
    if (!file->mem)
        return fail(dwError);
    file->dwAccess = (r.bRead ? GENERIC_READ : 0u) | (r.bWrite ? GENERIC_WRITE : 0u);
    const DWORD dwShare = file->claim.acquire(-1, file->mem->id, file->dwAccess, dwShareMode);
    if (dwShare != ERROR_SUCCESS)
        return fail(dwShare);
    if (bExisted && r.bTruncate) {
        const std::lock_guard<std::mutex> lock(file->mem->mutex);
        file->mem->bytes.clear();
        file->mem->uWriteStamp = platformNextMemoryWriteStamp();
    }
    HANDLE h = platformAddOpenFile(std::move(file));
    if (!h)
        return INVALID_HANDLE_VALUE; // the table has said why
    const bool bReplaced =
        bExisted && (dwDisposition == OPEN_ALWAYS || dwDisposition == CREATE_ALWAYS);
    SetLastError(bReplaced ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE createFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes) {
    if (!lpFileName || !*lpFileName)
        return fail(ERROR_PATH_NOT_FOUND);
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
        return fail(ERROR_INVALID_PARAMETER);
    Request r{};
    r.lpszName = lpFileName;
    r.bRead = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
    r.bWrite = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    r.bTruncate =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
    if (dwCreationDisposition == TRUNCATE_EXISTING && !r.bWrite)
        return fail(ERROR_INVALID_PARAMETER);
    r.mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    auto file = std::make_shared<OpenFile>();
    bool bExisted = false;
    if (platformMemoryFilesOn())
        return addMemoryFile(std::move(file), r, dwCreationDisposition, dwShareMode);
    file->fd = openByDisposition(r, dwCreationDisposition, bExisted);
    if (file->fd < 0)
        return fail(win32ErrorForPath(errno, lpFileName));
    struct stat st;
    if (fstat(file->fd, &st) != 0)
        return fail(win32ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode))
        return fail(ERROR_ACCESS_DENIED);
    if (bExisted && (r.bWrite || r.bTruncate) && (st.st_mode & kWriteBits) == 0)
        return fail(ERROR_ACCESS_DENIED);
    file->dwAccess = (r.bRead ? GENERIC_READ : 0u) | (r.bWrite ? GENERIC_WRITE : 0u);
    file->bSeekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    // Sharing is settled before an existing file is emptied.
    const DWORD dwShare =
        file->claim.acquire(file->fd, FileId{st.st_dev, st.st_ino}, file->dwAccess, dwShareMode);
    if (dwShare != ERROR_SUCCESS)
        return fail(dwShare);
    if (bExisted && r.bTruncate && st.st_size != 0 && ftruncate(file->fd, 0) != 0)
        return fail(win32ErrorFromErrno(errno, IoKind::Write));
    const int fl = fcntl(file->fd, F_GETFL);
    if (fl != -1)
        fcntl(file->fd, F_SETFL, fl & ~O_NONBLOCK);
    HANDLE h = platformAddOpenFile(std::move(file));
    if (!h)
        return INVALID_HANDLE_VALUE; // the table has said why
    const bool bReplaced = bExisted && (dwCreationDisposition == OPEN_ALWAYS ||
                                        dwCreationDisposition == CREATE_ALWAYS);
    SetLastError(bReplaced ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

} // namespace

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    if (platformFaultFires(PLATFORM_FAULT_OPEN))
        return INVALID_HANDLE_VALUE;
    try {
        return createFile(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                          dwFlagsAndAttributes);
    } catch (...) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (platformMemoryFilesOn()) {
        const DWORD dwError = platformDeleteMemoryFile(lpFileName);
        SetLastError(dwError);
        return dwError == ERROR_SUCCESS ? TRUE : FALSE;
    }
    struct stat st;
    if (lstat(lpFileName, &st) != 0) {
        SetLastError(win32ErrorForPath(errno, lpFileName));
        return FALSE;
    }
    // Only files and links to them are deleted, as on Windows: a folder, a
    // FIFO or a device node is refused, and so is a read-only file.
    const bool bFile = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
    if (!bFile || (S_ISREG(st.st_mode) && (st.st_mode & kWriteBits) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A link is deleted itself, but it is its target that may be open.
    struct stat target;
    const FileId id = stat(lpFileName, &target) == 0 ? FileId{target.st_dev, target.st_ino}
                                                     : FileId{st.st_dev, st.st_ino};
    const DWORD dwShare = platformCheckDeleteSharing(id, lpFileName);
    if (dwShare != ERROR_SUCCESS) {
        SetLastError(dwShare);
        return FALSE;
    }
    if (unlink(lpFileName) != 0) {
        SetLastError(win32ErrorForPath(errno, lpFileName));
        return FALSE;
    }
    return TRUE;
}
}
