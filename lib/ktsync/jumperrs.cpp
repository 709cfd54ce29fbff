// jumperrs.cpp - error reports to the host's handler, the memory check and
// the return to the guard.
#include "lib/ktsync/jumperrs.h"

#include "lib/ktutil/ktassert.h"
#include "lib/ktutil/resultcodes.h"
#include "platform/win32.h"

#include <cstring>

namespace {

// Builds error reports, passes them to the host's handler and, for the checks, unwinds to the
// guard. A report starts in initErrorReport, gets its optional fields from the caller and goes out
// through callErrorHandler. The plain report functions then return, while checkMemHandle and
// reportAndJump throw through ktLongJump. The thread's last-error value is shared state here: it
// has to be read before the host is called.
constexpr int16_t CODE_REPORT_STATUS = 370;
constexpr int32_t CLASS_ERROR = 2;
constexpr int32_t CLASS_NOTICE = 1;
// A system error value of 1 given to a report stands for the current one.
constexpr uint32_t SYSERR_CURRENT = 1;

uint32_t sysErrorOf(uint32_t lSysError) {
    return lSysError == SYSERR_CURRENT ? GetLastError() : lSysError;
}

} // namespace

// The jump buffer is unused because the exception finds its frame by type, so a KtUnwind handler
// must be active up the stack.
void ktLongJump(KtJumpBuf*, int16_t wStatus) {
    throw KtUnwind{wStatus};
}

void initErrorReport(ErrorReport* lpReport, int16_t wKind, int16_t wStatus, const char* lpszModule,
                     int16_t wLine) {
    // Clearing first leaves the system error, file name and extras at 0 or null, so callers set
    // just those they have, and only after this call.
    std::memset(lpReport, 0, sizeof *lpReport);
    lpReport->lReportTag = 1;
    lpReport->lStatus = wStatus;
    lpReport->lReportClass = CLASS_ERROR;
    lpReport->lKind = wKind;
    lpReport->lpszSourceFile = lpszModule;
    lpReport->lSourceLine = wLine;
}

// The host library is loaded anew for every report and never released: it
// is normally the host itself, so this only counts a reference.
void callErrorHandler(ErrorReport* lpReport) {
    const HMODULE hHost = LoadLibraryA(FAE_HOST_LIBRARY);
    if (!hHost) {
        assertFailed("0", "Can not file ConvHost Error Control entry point (from JumpErrs)",
                     JUMPERRS_PATH, 68);
        return;
    }
    const FARPROC lpfn = GetProcAddress(hHost, FAE_HOST_HANDLER);
    // A host without the handler drops the report quietly. The checks still unwind afterwards,
    // since they do not depend on the handler having run.
    if (!lpfn)
        return;
    // Through the generic function type, which converts to any other.
    const auto lpfnHandler = reinterpret_cast<ErrorHandlerProc>(reinterpret_cast<void (*)()>(lpfn));
    lpfnHandler(lpReport);
}

void checkMemHandle(MemHandle hMem, KtJumpBuf* localJump, const char* lpszModule, int16_t wLine) {
    if (!hMem)
        assertFailed("hMem != NULL", nullptr, JUMPERRS_PATH, 141);
    if (!localJump)
        assertFailed("localJump != NULL", nullptr, JUMPERRS_PATH, 142);
    // A null handle is a full-memory failure whatever the last error says. With a good handle, an
    // error left by an earlier call still unwinds, which is why memnew and memgrow clear the last
    // error on success.
    const int16_t wStatus = hMem ? fsgeterr() : static_cast<int16_t>(memFullErr);
    if (wStatus == 0)
        return;
    ErrorReport report;
    initErrorReport(&report, KIND_MEMORY, wStatus, lpszModule, wLine);
    report.lSysError = GetLastError();
    callErrorHandler(&report);
    ktLongJump(localJump, wStatus);
}

void reportError(int16_t wKind, int16_t wStatus, uint32_t lSysError, const char* lpszFileName,
                 int32_t lExtra1, int32_t lExtra2, const char* lpszModule, int16_t wLine) {
    if (wStatus == 0)
        return;
    ErrorReport report;
    initErrorReport(&report, wKind, wStatus, lpszModule, wLine);
    // Resolved before callErrorHandler, because loading the library can replace the last error.
    report.lSysError = sysErrorOf(lSysError);
    report.lpszFileName = lpszFileName;
    report.lExtra1 = lExtra1;
    report.lExtra2 = lExtra2;
    callErrorHandler(&report);
}

void reportFileError(int16_t wStatus, const char* lpszFileName, const char* lpszModule,
                     int16_t wLine) {
    reportError(KIND_FILE, wStatus, SYSERR_CURRENT, lpszFileName, 0, 0, lpszModule, wLine);
}

void reportAndJump(KtJumpBuf* localJump, int16_t wStatus, const char* lpszModule, int16_t wLine) {
    // Tested here as well as in reportError, whose early return would not stop the throw below.
    if (wStatus == 0)
        return;
    reportError(KIND_STATUS, wStatus, 0, nullptr, 0, 0, lpszModule, wLine);
    ktLongJump(localJump, wStatus);
}

void reportStatus(int16_t wStatus, const char* lpszModule, int16_t wLine) {
    reportError(KIND_STATUS, wStatus, 0, nullptr, 0, 0, lpszModule, wLine);
}

void reportMemError(int16_t wStatus, const char* lpszModule, int16_t wLine) {
    reportError(KIND_MEMORY, wStatus, SYSERR_CURRENT, nullptr, 0, 0, lpszModule, wLine);
}

void reportValue3(int16_t wStatus, uint32_t lValue, const char* lpszModule, int16_t wLine) {
    reportError(KIND_VALUE3, wStatus, lValue, nullptr, 0, 0, lpszModule, wLine);
}

void reportValue4(int16_t wStatus, uint32_t lValue, const char* lpszModule, int16_t wLine) {
    reportError(KIND_VALUE4, wStatus, lValue, nullptr, 0, 0, lpszModule, wLine);
}

// The code travels as the system error value, sign-extended like every
// other 16-bit value of a report.
void reportCode(int16_t wCode, int32_t lExtra1, int32_t lExtra2, const char* lpszModule,
                int16_t wLine) {
    // reportError could not catch this 0, as the status it receives is the fixed 370. A code of -3
    // travels as 0xFFFFFFFD.
    if (wCode == 0)
        return;
    reportError(KIND_CODE, CODE_REPORT_STATUS, static_cast<uint32_t>(int32_t{wCode}), nullptr,
                lExtra1, lExtra2, lpszModule, wLine);
}

void reportNotice(int32_t lExtra1, int32_t lExtra2, const char* lpszText, const char* lpszModule,
                  int16_t wLine) {
    // Built directly because reportError offers no way to change the class; the text takes the
    // file name's field.
    ErrorReport report;
    initErrorReport(&report, KIND_NOTICE, KIND_NOTICE, lpszModule, wLine);
    report.lReportClass = CLASS_NOTICE;
    report.lpszFileName = lpszText;
    report.lExtra1 = lExtra1;
    report.lExtra2 = lExtra2;
    callErrorHandler(&report);
}
