// openfile.h - the files behind file handles.
#pragma once

#include "platform/posix/sharemodes.h"
#include "platform/posix/win32_api.h"

#include <cstdint>
#include <memory>
#include <mutex>

// One open file. A handle's entry shares ownership with the calls using it
// at the moment, so that closing a handle while another thread transfers
// through it closes the descriptor only when that transfer is done.
struct MemFile;

struct OpenFile {
    int fd = -1;                  // -1 for a file kept in memory
    std::shared_ptr<MemFile> mem; // the file kept in memory, if it is one
    DWORD dwAccess = 0;           // GENERIC_READ and/or GENERIC_WRITE, as granted
    bool bSeekable = true;        // a regular file (reads are repeated until full)
    ShareClaim claim;
    // The position of a seekable file, where its reads and writes go
    // (fileio.cpp); guarded by positionLock, which a transfer holds.
    int64_t llPosition = 0;
    std::mutex positionLock;

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();
};

// A new handle for the file; null with the last error set when there is
// none: ERROR_TOO_MANY_OPEN_FILES when every handle is taken,
// ERROR_NOT_ENOUGH_MEMORY when the table cannot grow.
HANDLE platformAddOpenFile(std::shared_ptr<OpenFile> file);
// The file a handle names; null when it names none.
std::shared_ptr<OpenFile> platformFindOpenFile(HANDLE h);
// Ends a handle, handing back its file; null when it names none.
std::shared_ptr<OpenFile> platformRemoveOpenFile(HANDLE h);
