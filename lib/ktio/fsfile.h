// fsfile.h - the file layer: files by name, one FsFile record per file in
// its own movable block, result codes stored in the record.
//
// Each operation locks the record only for its own duration. The layer does
// no buffering: every transfer is one system call. checkFileStatus
// (lib/ktsync/checkfile.h) turns a stored failure into a report and a
// return to the guard.
#pragma once

#include "lib/ktutil/ktmemw32.h"
#include "platform/win32.h"

#include <cstdint>

constexpr uint32_t FS_TYPE_TEXT = 0x54455854;    // 'TEXT'
constexpr uint32_t FS_CREATOR_MDOS = 0x6D646F73; // 'mdos'
constexpr unsigned FS_NAME_SIZE = 260;

struct FsFile {
    HANDLE hWinFile;
    int32_t lLastStatus; // 16-bit result code, sign-extended
    int16_t wTagA;
    int32_t lTagB;
    int16_t wTagC;
    int32_t lTagD;
    uint32_t lFileType;
    uint32_t lCreator;
    char szFileName[FS_NAME_SIZE];
    int16_t wSpare;
    int32_t lSpare;
    // 0, or the Win32 error with which open, create and delete refuse the
    // record because fsnew could not keep its name (too long, or none).
    DWORD dwNameError;
};

// Open modes of fsopen.
enum : int16_t {
    FS_MODE_READ = 1,       // read, not shared
    FS_MODE_WRITE = 2,      // write, not shared
    FS_MODE_READWRITE = 3,  // read and write, not shared (any other value too)
    FS_MODE_SHARED_RW = 4,  // read and write, shared with readers and writers
    FS_MODE_SHARED_READ = 5 // read, shared with readers
};

// Seek origins of fsseek.
enum : int16_t { FS_FROM_START = 0, FS_FROM_CURRENT = 1, FS_FROM_END = 2 };

// A new closed record for name. A name of FS_NAME_SIZE bytes or more is not
// cut for use: the record's open, create and delete fail with
// ERROR_FILENAME_EXCED_RANGE (206), and szFileName keeps only the name's
// start followed by "...", so that a report can say which file it was.
// Without a name they fail with ERROR_INVALID_PARAMETER (paramErr).
MemHandle fsnew(const char* name, int16_t wTagA, int32_t lTagB, int32_t lTagD, int16_t wTagC);
int16_t fsopen(MemHandle hFile, int16_t wMode);
int16_t fscreate(MemHandle hFile, int32_t lUnused1, int32_t lUnused2);
int16_t fsdelete(MemHandle hFile);
int16_t fsclose(MemHandle hFile);
void fsdispose(MemHandle hFile);
// Transfers answer the byte count, or the result code on failure. Every
// operation stores its result, transfers included: a stale failure must not
// make the check after a good transfer report it again (and a retried write
// put its bytes out twice).
int16_t fsread(MemHandle hFile, void* lpBuf, uint16_t uwLen);
int16_t fswrite(MemHandle hFile, const void* lpBuf, uint16_t uwLen);
int32_t fsread32(MemHandle hFile, void* lpBuf, int32_t lLen);
int32_t fswrite32(MemHandle hFile, const void* lpBuf, int32_t lLen);
// The same transfers with the outcome and the count apart, since one 16-bit
// answer cannot carry both: the result code (0 when the transfer
// succeeded, never 0 when it failed, also for a record that could not be
// locked), and through the last argument the bytes moved, also by a
// transfer that failed part way (a disk that filled up).
int16_t fsreadcount(MemHandle hFile, void* lpBuf, uint16_t uwLen, uint16_t* lpuwRead);
int16_t fswritecount(MemHandle hFile, const void* lpBuf, uint16_t uwLen, uint16_t* lpuwWritten);
int16_t fsseek(MemHandle hFile, int32_t lDistance, int16_t wOrigin);
// To lOffset bytes from the start, for every 32-bit offset.
int16_t fsseekto(MemHandle hFile, uint32_t lOffset);
int32_t fstell(MemHandle hFile);
// The size; 0xFFFFFFFF with a stored failure when it cannot be had, with
// FILE_TOO_LARGE stored for a file of 4 GiB or more.
uint32_t fsgeteof(MemHandle hFile);

// What tells an open file apart: from other files (its volume and its
// number there) and from itself before a change (its size and its last
// write time).
struct FsStamp {
    uint32_t lVolume;
    uint32_t lIndexHigh;
    uint32_t lIndexLow;
    uint32_t lSizeHigh;
    uint32_t lSizeLow;
    uint32_t lWriteHigh;
    uint32_t lWriteLow;
    bool operator==(const FsStamp&) const = default;
};
// The stamp of the record's open file; 0, or the result code with a
// zeroed stamp when the system cannot tell it.
int16_t fsgetstamp(MemHandle hFile, FsStamp* lpStamp);
