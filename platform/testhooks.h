// testhooks.h - controls the tests use to drive the platform.
//
// Our POSIX platform layer supports all of them. On Windows the real
// platform cannot fail on request; there the fault and code-page controls
// answer false and the tests that need them skip. The message-box hook
// works on both.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// Operations whose failure a test can arrange.
enum PlatformFaultOp {
    PLATFORM_FAULT_ALLOC = 0,    // GlobalAlloc
    PLATFORM_FAULT_REALLOC = 1,  // GlobalReAlloc
    PLATFORM_FAULT_LOCK = 2,     // GlobalLock
    PLATFORM_FAULT_READ = 3,     // ReadFile
    PLATFORM_FAULT_WRITE = 4,    // WriteFile
    PLATFORM_FAULT_SEEK = 5,     // SetFilePointer
    PLATFORM_FAULT_OPEN = 6,     // CreateFileA
    PLATFORM_FAULT_TABLE = 7,    // the memory for a new slot of a handle table
    PLATFORM_FAULT_CODEPAGE = 8, // the memory for a code page made on first use
    PLATFORM_FAULT_THREAD = 9,   // CreateThread (no thread is started)
    PLATFORM_FAULT_EVENT = 10,   // CreateEventA
    // A conversion the C library cannot load for want of memory, which it
    // answers as one it does not offer (iconv_open's EINVAL).
    PLATFORM_FAULT_ICONV_OPEN = 11,
    PLATFORM_FAULT_COUNT = 12
};

// True when this platform can inject faults.
bool platformTestFaultsSupported();
// Make the nth call (1 = the next one) of op from now on fail with the
// Win32 error dwError. Returns false where faults are not supported.
bool platformTestInjectFault(PlatformFaultOp op, uint32_t nth, DWORD dwError);
// The same for a transfer (PLATFORM_FAULT_READ or PLATFORM_FAULT_WRITE)
// that first moves up to uBytes bytes, as a disk that fills up part way
// through a write does, and then fails with dwError.
bool platformTestInjectPartialFault(PlatformFaultOp op, uint32_t nth, uint32_t uBytes,
                                    DWORD dwError);
// Forget every arranged fault.
void platformTestClearFaults();
// True while a fault of op is arranged and has not yet fired; always false
// where faults are not supported. Lets the engine keep to one thread while
// a test counts the calls of one thread.
bool platformTestFaultArmed(PlatformFaultOp op);

// Sets an environment variable of the process (null lpszValue removes it),
// as GetEnvironmentVariableA then reads it. Works on both platforms.
bool platformTestSetEnvironment(const char* lpszName, const char* lpszValue);

// Set the ANSI code page (0 returns to the one the locale names).
// Returns false where the code page cannot be chosen by the process.
bool platformTestSetAnsiCodePage(UINT uCodePage);

// Every MessageBoxA call goes to the hook while one is set; the hook's
// result is the box's answer. Null removes the hook.
typedef int (*PlatformMessageBoxHook)(const char* lpszText, const char* lpszCaption, UINT uType);
void platformTestSetMessageBoxHook(PlatformMessageBoxHook hook);

// Make every GlobalReAlloc of an unlocked block move it, so that stale
// addresses are caught (the default in our POSIX layer). No effect where
// the platform decides.
void platformTestSetMovingRealloc(bool bMove);

// Name the file LoadLibraryA loads for "CONVHOST.DLL" (null: the default).
// Returns false where the platform's own search applies.
bool platformTestSetHostLibrary(const char* lpszPath);

// Keep files in memory instead of on disk (true), or go back to the disk
// (false); either way the files kept so far are forgotten. While on, every
// file opened, created or deleted by name is kept in memory (the fuzz
// targets run so). Offered by our POSIX layer; false where it is not.
bool platformTestServeFilesFromMemory(bool bOn);
// Sets the bytes of a file kept in memory, creating it; also while it is
// held open, as another program may change a file on disk. False when
// files are not kept in memory.
bool platformTestSetMemoryFile(const char* lpszName, const void* lpBytes, size_t uSize);
// Copies up to uCapacity bytes of a file kept in memory; its size, or -1
// when there is no such file.
int64_t platformTestGetMemoryFile(const char* lpszName, void* lpOut, size_t uCapacity);
}
