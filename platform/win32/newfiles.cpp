// newfiles.cpp - private new files and folders, on Windows: created with an
// access list that names the user alone.
#include "platform/newfiles.h"

#include "platform/win32.h"
#include "platform/win32/errnos.h"
#include "platform/win32/handlestream.h"
#include "platform/win32/security.h"

namespace {

bool flushOpened(const std::string& path, DWORD dwFlags) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, dwFlags, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool bFlushed = FlushFileBuffers(h) != FALSE;
    CloseHandle(h);
    return bFlushed;
}

} // namespace

std::FILE* platformCreateNewFile(const std::string& path) {
    winsec::PrivateAccess access;
    // CREATE_NEW fails on any existing name, a link to nothing included.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, access.attributes(),
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = errnoForWin32(GetLastError());
        return nullptr;
    }
    std::FILE* f = writeStreamOf(h);
    if (!f)
        DeleteFileA(path.c_str()); // the file made new goes again
    return f;
}

bool platformMakePrivateFolder(const std::string& path) {
    winsec::PrivateAccess access;
    if (CreateDirectoryA(path.c_str(), access.attributes()))
        return true;
    errno = errnoForWin32(GetLastError());
    return false;
}

bool platformFlushFile(const std::string& path) {
    return flushOpened(path, FILE_ATTRIBUTE_NORMAL);
}

// The file system keeps a folder's names in its own journal.
bool platformFlushFolder(const std::string&) {
    return true;
}
