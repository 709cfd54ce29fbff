// fileio.cpp - reading, writing and positioning through file handles.
//
// A regular file's (or block device's) position is kept in its OpenFile:
// transfers go to it with pread and pwrite, and SetFilePointer moves it
// without a system call where the move needs no answer from the system.
// The text stream asks for the position and moves it back a few bytes at
// every 32000-byte block; that is then the block's one read and nothing
// else. Pipes and other devices use the descriptor's own position.
#include "platform/posix/errnomap.h"
#include "platform/posix/faults.h"
#include "platform/posix/memfiles.h"
#include "platform/posix/openfile.h"
#include "platform/posix/win32_api.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

BOOL fail(DWORD dwError) {
    SetLastError(dwError);
    return FALSE;
}

// The open file of a handle that may do what is asked; null (with the
// last error set) otherwise.
std::shared_ptr<OpenFile> fileFor(HANDLE h, DWORD dwNeeded) {
    std::shared_ptr<OpenFile> f = platformFindOpenFile(h);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    else if ((f->dwAccess & dwNeeded) != dwNeeded) {
        SetLastError(ERROR_ACCESS_DENIED);
        f.reset();
    }
    return f;
}

// One transfer of up to n bytes: read or write at the descriptor's
// position, pread or pwrite at pos.
ssize_t readAt(const OpenFile& f, unsigned char* p, size_t n, int64_t pos) {
    if (f.mem)
        return platformMemoryRead(*f.mem, p, n, pos);
    return f.bSeekable ? pread(f.fd, p, n, pos) : read(f.fd, p, n);
}

ssize_t writeAt(const OpenFile& f, const unsigned char* p, size_t n, int64_t pos) {
    if (f.mem)
        return platformMemoryWrite(*f.mem, p, n, pos);
    return f.bSeekable ? pwrite(f.fd, p, n, pos) : write(f.fd, p, n);
}

// The size of the file, or -1 with errno set.
int64_t sizeOf(const OpenFile& f) {
    if (f.mem)
        return platformMemorySize(*f.mem);
    struct stat st;
    return fstat(f.fd, &st) == 0 ? st.st_size : -1;
}

// The result of a successful move to target.
DWORD finishSeek(int64_t target, PLONG lpDistanceToMoveHigh) {
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    const auto low = static_cast<DWORD>(target);
    // The one position that reads like the failure value: the last error
    // tells it apart.
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(ERROR_SUCCESS);
    return low;
}

DWORD seekFailed(DWORD dwError) {
    SetLastError(dwError);
    return INVALID_SET_FILE_POINTER;
}

// Seconds and nanoseconds since 1970 as a FILETIME.
FILETIME fileTimeOf(int64_t llSeconds, int64_t llNanoseconds) {
    constexpr int64_t SECONDS_1601_TO_1970 = 11644473600;
    const auto ticks =
        static_cast<uint64_t>((llSeconds + SECONDS_1601_TO_1970) * 10000000 + llNanoseconds / 100);
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void putSize(BY_HANDLE_FILE_INFORMATION* lpInfo, uint64_t size) {
    lpInfo->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    lpInfo->nFileSizeLow = static_cast<DWORD>(size);
}

void putIdentity(BY_HANDLE_FILE_INFORMATION* lpInfo, uint64_t device, uint64_t inode) {
    lpInfo->dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    lpInfo->nFileIndexHigh = static_cast<DWORD>(inode >> 32);
    lpInfo->nFileIndexLow = static_cast<DWORD>(inode);
}

} // namespace

extern "C" {

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    DWORD dwFault;
    const auto uLimit = static_cast<DWORD>(
        platformTransferLimit(PLATFORM_FAULT_READ, nNumberOfBytesToRead, &dwFault));
    if (dwFault != ERROR_SUCCESS && uLimit == 0)
        return fail(dwFault);
    // Only synchronous transfers that report their count are offered.
    if (lpOverlapped || !lpNumberOfBytesRead || (!lpBuffer && nNumberOfBytesToRead))
        return fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<OpenFile> f = fileFor(hFile, GENERIC_READ);
    if (!f)
        return FALSE;
    auto* p = static_cast<unsigned char*>(lpBuffer);
    const std::lock_guard<std::mutex> lock(f->positionLock);
    DWORD done = 0;
    DWORD dwError = ERROR_SUCCESS;
    while (done < uLimit) {
        const ssize_t n = readAt(*f, p + done, uLimit - done, f->llPosition + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            dwError = win32ErrorFromErrno(errno, IoKind::Read);
            break;
        }
        if (n == 0)
            break; // end of file
        done += static_cast<DWORD>(n);
        if (!f->bSeekable)
            break; // a pipe or device answers with what it has
    }
    f->llPosition += done;
    *lpNumberOfBytesRead = done;
    if (dwError == ERROR_SUCCESS)
        dwError = dwFault; // a fault arranged part way through
    return dwError == ERROR_SUCCESS ? TRUE : fail(dwError);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    DWORD dwFault;
    const auto uLimit = static_cast<DWORD>(
        platformTransferLimit(PLATFORM_FAULT_WRITE, nNumberOfBytesToWrite, &dwFault));
    if (dwFault != ERROR_SUCCESS && uLimit == 0)
        return fail(dwFault);
    if (lpOverlapped || !lpNumberOfBytesWritten || (!lpBuffer && nNumberOfBytesToWrite))
        return fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<OpenFile> f = fileFor(hFile, GENERIC_WRITE);
    if (!f)
        return FALSE;
    const auto* p = static_cast<const unsigned char*>(lpBuffer);
    const std::lock_guard<std::mutex> lock(f->positionLock);
    DWORD done = 0;
    DWORD dwError = ERROR_SUCCESS;
    // A short write is continued until everything is written or an error
    // stops it.
    while (done < uLimit) {
        const ssize_t n = writeAt(*f, p + done, uLimit - done, f->llPosition + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            dwError = n == 0 ? ERROR_DISK_FULL : win32ErrorFromErrno(errno, IoKind::Write);
            break;
        }
        done += static_cast<DWORD>(n);
    }
    f->llPosition += done;
    *lpNumberOfBytesWritten = done;
    if (dwError == ERROR_SUCCESS)
        dwError = dwFault; // a fault arranged part way through
    return dwError == ERROR_SUCCESS ? TRUE : fail(dwError);
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    if (platformFaultFires(PLATFORM_FAULT_SEEK))
        return INVALID_SET_FILE_POINTER;
    const std::shared_ptr<OpenFile> f = fileFor(hFile, 0);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    // Without a high part the distance is a signed 32-bit value.
    const int64_t distance =
        lpDistanceToMoveHigh
            ? static_cast<int64_t>(
                  (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                  static_cast<uint32_t>(lDistanceToMove))
            : int64_t{lDistanceToMove};
    const std::lock_guard<std::mutex> lock(f->positionLock);
    int64_t origin;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        origin = 0;
        break;
    case FILE_CURRENT:
        origin = f->bSeekable ? f->llPosition : lseek(f->fd, 0, SEEK_CUR);
        break;
    case FILE_END:
        origin = sizeOf(*f);
        break;
    default:
        return seekFailed(ERROR_INVALID_PARAMETER);
    }
    if (origin < 0)
        return seekFailed(win32ErrorFromErrno(errno));
    if (distance < 0 && origin < -distance)
        return seekFailed(ERROR_NEGATIVE_SEEK);
    if (distance > INT64_MAX - origin)
        return seekFailed(ERROR_INVALID_PARAMETER);
    const int64_t target = origin + distance;
    // A position the caller cannot be told in 32 bits is refused.
    if (!lpDistanceToMoveHigh && target > int64_t{0xFFFFFFFF})
        return seekFailed(ERROR_INVALID_PARAMETER);
    // A position within 4 GiB every seekable file may take; beyond that
    // the system says whether the file can (and a pipe never can).
    if (!f->mem && (!f->bSeekable || target > int64_t{0xFFFFFFFF}) &&
        lseek(f->fd, target, SEEK_SET) < 0)
        return seekFailed(win32ErrorFromErrno(errno));
    f->llPosition = target;
    return finishSeek(target, lpDistanceToMoveHigh);
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
    if (!lpFileInformation)
        return fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<OpenFile> f = fileFor(hFile, 0);
    if (!f)
        return FALSE;
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    info.nNumberOfLinks = 1;
    if (f->mem) {
        // A file kept in memory: its write stamp stands for all three times.
        const std::lock_guard<std::mutex> lock(f->mem->mutex);
        const uint64_t stamp = f->mem->uWriteStamp;
        info.ftLastWriteTime = FILETIME{static_cast<DWORD>(stamp), static_cast<DWORD>(stamp >> 32)};
        info.ftCreationTime = info.ftLastWriteTime;
        info.ftLastAccessTime = info.ftLastWriteTime;
        putSize(&info, f->mem->bytes.size());
        putIdentity(&info, static_cast<uint64_t>(f->mem->id.dev),
                    static_cast<uint64_t>(f->mem->id.ino));
    } else {
        struct stat st;
        if (fstat(f->fd, &st) != 0)
            return fail(win32ErrorFromErrno(errno));
        info.ftLastWriteTime = fileTimeOf(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        info.ftLastAccessTime = fileTimeOf(st.st_atim.tv_sec, st.st_atim.tv_nsec);
        // The system keeps no creation time here; the last status change is
        // the nearest.
        info.ftCreationTime = fileTimeOf(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
        putSize(&info, static_cast<uint64_t>(st.st_size));
        putIdentity(&info, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
        info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
        if (!(st.st_mode & 0222))
            info.dwFileAttributes = FILE_ATTRIBUTE_READONLY;
    }
    *lpFileInformation = info;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
}
