// existingfile.cpp - a file given new content in place, on Windows. The
// file keeps all that belongs to it (its access list, attributes and other
// names; under wine its mode), which a new file in its place would not.
// The run's keeper finishes the copy should the program be ended from
// outside before it has.
#include "platform/existingfile.h"

#include "platform/win32.h"
#include "platform/win32/errnos.h"
#include "platform/win32/handlestream.h"
#include "platform/win32/keeper.h"

#include <cstring>
#include <vector>

namespace {

HANDLE handleOf(intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// The reason for a failure, in the words the command uses elsewhere.
std::string reasonFor(DWORD dwErr) {
    const int nErr = errnoForWin32(dwErr);
    return nErr == ENOSPC ? "the disk is full" : std::strerror(nErr);
}

} // namespace

ExistingFile::~ExistingFile() {
    if (h_ != kNone)
        CloseHandle(handleOf(h_));
}

bool ExistingFile::open(const std::string& path, std::string* lpReason) {
    const DWORD dwAttrs = GetFileAttributesA(path.c_str());
    if (dwAttrs != INVALID_FILE_ATTRIBUTES && (dwAttrs & FILE_ATTRIBUTE_READONLY)) {
        *lpReason = "it is read-only";
        return false;
    }
    return openAs(path, OPEN_EXISTING, lpReason);
}

bool ExistingFile::create(const std::string& path, std::string* lpReason) {
    return openAs(path, CREATE_NEW, lpReason);
}

bool ExistingFile::openAs(const std::string& path, uint32_t dwDisposition, std::string* lpReason) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 dwDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *lpReason = reasonFor(GetLastError());
        return false;
    }
    h_ = reinterpret_cast<intptr_t>(h);
    path_ = path;
    return true;
}

bool ExistingFile::tryLock() {
    OVERLAPPED ov{};
    if (LockFileEx(handleOf(h_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                   MAXDWORD, &ov))
        return true;
    // A file system without locks: nobody can hold one.
    return GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING;
}

bool ExistingFile::newFileTakesItsPlace() {
    return false;
}

void ExistingFile::passAttributesTo(const std::string&) const {}

bool ExistingFile::replaceContent(const std::string& from, const std::string& folder,
                                  std::string* lpReason) {
    const HANDLE hFrom = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFrom == INVALID_HANDLE_VALUE) {
        *lpReason = reasonFor(GetLastError());
        return false;
    }
    keeper::copying(from, path_, folder);
    const HANDLE hTo = handleOf(h_);
    DWORD dwErr = 0;
    // The room for the whole content first: a disk too full for it leaves
    // the file as it was.
    LARGE_INTEGER size{};
    FILE_ALLOCATION_INFO alloc{};
    if (GetFileSizeEx(hFrom, &size) && size.QuadPart > 0) {
        LARGE_INTEGER now{};
        alloc.AllocationSize = size;
        if (GetFileSizeEx(hTo, &now) && now.QuadPart < size.QuadPart &&
            !SetFileInformationByHandle(hTo, FileAllocationInfo, &alloc, sizeof alloc) &&
            (GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL))
            dwErr = GetLastError();
    }
    if (dwErr == 0 && SetFilePointer(hTo, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        dwErr = GetLastError();
    std::vector<char> buf(1 << 18);
    while (dwErr == 0) {
        DWORD dwGot = 0;
        if (!ReadFile(hFrom, buf.data(), static_cast<DWORD>(buf.size()), &dwGot, nullptr)) {
            dwErr = GetLastError();
            break;
        }
        if (dwGot == 0)
            break;
        DWORD dwPut = 0;
        if (!WriteFile(hTo, buf.data(), dwGot, &dwPut, nullptr))
            dwErr = GetLastError();
        else if (dwPut != dwGot)
            dwErr = ERROR_DISK_FULL;
    }
    if (dwErr == 0 && (!SetEndOfFile(hTo) || !FlushFileBuffers(hTo)))
        dwErr = GetLastError();
    CloseHandle(hFrom);
    if (dwErr == 0) {
        DeleteFileA(from.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    keeper::copied();
    if (dwErr != 0)
        *lpReason = reasonFor(dwErr);
    return dwErr == 0;
}

std::FILE* platformOpenStream(const std::string& path) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoForWin32(GetLastError());
        return nullptr;
    }
    if (GetFileType(h) == FILE_TYPE_DISK) {
        CloseHandle(h);
        errno = EEXIST;
        return nullptr;
    }
    return writeStreamOf(h);
}

// Files are given their content in place here (newFileTakesItsPlace): a
// rename is for a file whose access does not matter.
bool platformPutInPlace(const std::string& from, const std::string& to, bool,
                        std::string* lpReason) {
    if (!MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *lpReason = reasonFor(GetLastError());
        return false;
    }
    return true;
}
