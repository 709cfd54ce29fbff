// memfiles.h - files kept in memory instead of on disk, for fuzzing.
//
// While a test has them on (platformTestServeFilesFromMemory), every file
// the layer opens, creates or deletes by name is one of these, so that a
// run of the engine makes no system call for its files: the fuzz targets
// run that way. Open files, positions and share modes work as for files on disk;
// a test may change a file's bytes at any time, as another program may
// change a file on disk.
#pragma once

#include "platform/posix/sharemodes.h"
#include "platform/posix/win32_api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <vector>

struct MemFile {
    FileId id; // for the share modes: a device no disk has
    std::mutex mutex;
    std::vector<unsigned char> bytes; // guarded by mutex
    // Changes with every change of the bytes, as a file's last write time
    // does (guarded by mutex).
    uint64_t uWriteStamp = 0;
};

// A stamp no earlier change of any file kept in memory has had.
uint64_t platformNextMemoryWriteStamp();

// True while files are served from memory.
bool platformMemoryFilesOn();

// The file of that name by the creation disposition, created when the
// disposition says so (emptying one is the caller's, once sharing allows
// it); null with the Win32 error in *lpdwError. *lpbExisted says whether
// the file was there before.
std::shared_ptr<MemFile> platformOpenMemoryFile(const char* lpszName, DWORD dwDisposition,
                                                bool* lpbExisted, DWORD* lpdwError);
// Deletes the file of that name: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, or
// ERROR_SHARING_VIOLATION when an opener does not share deletion.
DWORD platformDeleteMemoryFile(const char* lpszName);

// Transfers at pos: the bytes moved, or -1 with errno set.
ssize_t platformMemoryRead(MemFile& file, unsigned char* p, size_t n, int64_t pos);
ssize_t platformMemoryWrite(MemFile& file, const unsigned char* p, size_t n, int64_t pos);
int64_t platformMemorySize(MemFile& file);
