// jumperrs.h - error reports to the host, the memory check and the return
// to the guard of the running export.
//
// A check that finds a failure builds an ErrorReport, hands it to the
// handler "ERRORHANDLERCH" of the host library "CONVHOST.DLL", and then
// returns control to the guard armed by the running export. The return is
// a C++ exception of type KtUnwind carrying the status; each export frame
// catches it (see KtJumpBuf).
#pragma once

#include "lib/ktutil/ktmemw32.h"
#include "sepatext/faehost.h"

#include <cstdint>

#define JUMPERRS_PATH "LIB\\KTSYNC\\jumperrs"

// The guard of the running export. Checks receive its address as
// localJump; the return to it is the unwind below, caught in the export's
// frame, so the record itself holds nothing.
struct KtJumpBuf {};

// What a check throws to return to the guard.
struct KtUnwind {
    int32_t lStatus; // never 0
};

// Return to the guard with a status (sign-extended from 16 bits); the
// checks call it only with a nonzero status. There is nothing else to
// return to, so it unwinds even when localJump is null (the checks have
// shown their dialog for that).
[[noreturn]] void ktLongJump(KtJumpBuf* localJump, int16_t wStatus);

// Report kinds.
enum : int16_t {
    KIND_STATUS = 0,
    KIND_FILE = 1,
    KIND_MEMORY = 2,
    KIND_VALUE3 = 3,
    KIND_VALUE4 = 4,
    KIND_CODE = 5,
    KIND_NOTICE = 1001,
};

void initErrorReport(ErrorReport* lpReport, int16_t wKind, int16_t wStatus, const char* lpszModule,
                     int16_t wLine);
void callErrorHandler(ErrorReport* lpReport);

// Returns only when hMem is good and the last-error value is 0.
void checkMemHandle(MemHandle hMem, KtJumpBuf* localJump, const char* lpszModule, int16_t wLine);

void reportError(int16_t wKind, int16_t wStatus, uint32_t lSysError, const char* lpszFileName,
                 int32_t lExtra1, int32_t lExtra2, const char* lpszModule, int16_t wLine);
void reportFileError(int16_t wStatus, const char* lpszFileName, const char* lpszModule,
                     int16_t wLine);

// Fixed forms the library offers. reportAndJump returns to the guard
// unless the status is 0, which has nothing to report: it then returns to
// its caller, since the guard could not tell a 0 from its first return.
void reportAndJump(KtJumpBuf* localJump, int16_t wStatus, const char* lpszModule, int16_t wLine);
void reportStatus(int16_t wStatus, const char* lpszModule, int16_t wLine);
void reportMemError(int16_t wStatus, const char* lpszModule, int16_t wLine);
void reportValue3(int16_t wStatus, uint32_t lValue, const char* lpszModule, int16_t wLine);
void reportValue4(int16_t wStatus, uint32_t lValue, const char* lpszModule, int16_t wLine);
void reportCode(int16_t wCode, int32_t lExtra1, int32_t lExtra2, const char* lpszModule,
                int16_t wLine);
void reportNotice(int32_t lExtra1, int32_t lExtra2, const char* lpszText, const char* lpszModule,
                  int16_t wLine);
