// fileio.cpp - reading, writing and positioning through file handles.
#include "platform/posix/errnomap.h"
#include "platform/posix/faults.h"
#include "platform/posix/openfile.h"
#include "platform/posix/win32_api.h"

#include <cerrno>
#include <cstdint>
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

// Moves the position of fd by a distance without a high part from where it
// stands, in one lseek. True with the new position in *lpMoved; false, with
// the position where it was, when the move fails or ends at 4 GiB or beyond
// (a position a caller without a high part cannot be told).
bool fastRelativeSeek(int fd, LONG lDistance, int64_t* lpMoved) {
    const int64_t moved = lseek(fd, lDistance, SEEK_CUR);
    if (moved < 0)
        return false; // nothing moved
    if (moved > int64_t{0xFFFFFFFF}) {
        lseek(fd, moved - lDistance, SEEK_SET);
        return false;
    }
    *lpMoved = moved;
    return true;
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

} // namespace

extern "C" {

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (platformFaultFires(PLATFORM_FAULT_READ))
        return FALSE;
    // Only synchronous transfers that report their count are offered.
    if (lpOverlapped || !lpNumberOfBytesRead || (!lpBuffer && nNumberOfBytesToRead))
        return fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<OpenFile> f = fileFor(hFile, GENERIC_READ);
    if (!f)
        return FALSE;
    auto* p = static_cast<unsigned char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        const ssize_t n = read(f->fd, p + done, nNumberOfBytesToRead - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *lpNumberOfBytesRead = done;
            return fail(win32ErrorFromErrno(errno, IoKind::Read));
        }
        if (n == 0)
            break; // end of file
        done += static_cast<DWORD>(n);
        if (!f->bSeekable)
            break; // a pipe or device answers with what it has
    }
    *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    if (platformFaultFires(PLATFORM_FAULT_WRITE))
        return FALSE;
    if (lpOverlapped || !lpNumberOfBytesWritten || (!lpBuffer && nNumberOfBytesToWrite))
        return fail(ERROR_INVALID_PARAMETER);
    const std::shared_ptr<OpenFile> f = fileFor(hFile, GENERIC_WRITE);
    if (!f)
        return FALSE;
    const auto* p = static_cast<const unsigned char*>(lpBuffer);
    DWORD done = 0;
    // A short write is continued until everything is written or an error
    // stops it.
    while (done < nNumberOfBytesToWrite) {
        const ssize_t n = write(f->fd, p + done, nNumberOfBytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *lpNumberOfBytesWritten = done;
            return fail(n == 0 ? ERROR_DISK_FULL : win32ErrorFromErrno(errno, IoKind::Write));
        }
        done += static_cast<DWORD>(n);
    }
    *lpNumberOfBytesWritten = done;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    if (platformFaultFires(PLATFORM_FAULT_SEEK))
        return INVALID_SET_FILE_POINTER;
    const std::shared_ptr<OpenFile> f = fileFor(hFile, 0);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    if (dwMoveMethod == FILE_CURRENT && !lpDistanceToMoveHigh) {
        // The stream's refill asks for the position and moves back a few
        // bytes once per block: one system call each, where the general
        // path below needs two.
        int64_t moved;
        if (fastRelativeSeek(f->fd, lDistanceToMove, &moved))
            return finishSeek(moved, nullptr);
        // Refused or out of range: the general path gives the exact error.
    }
    // Without a high part the distance is a signed 32-bit value.
    const int64_t distance =
        lpDistanceToMoveHigh
            ? static_cast<int64_t>(
                  (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                  static_cast<uint32_t>(lDistanceToMove))
            : int64_t{lDistanceToMove};
    int64_t origin;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        origin = 0;
        break;
    case FILE_CURRENT:
        origin = lseek(f->fd, 0, SEEK_CUR);
        break;
    case FILE_END: {
        struct stat st;
        origin = fstat(f->fd, &st) == 0 ? st.st_size : -1;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (origin < 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distance < 0 && origin < -distance) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (distance > INT64_MAX - origin) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    const int64_t target = origin + distance;
    // A position the caller cannot be told in 32 bits is refused.
    if (!lpDistanceToMoveHigh && target > int64_t{0xFFFFFFFF}) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(f->fd, target, SEEK_SET) < 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    return finishSeek(target, lpDistanceToMoveHigh);
}
}
