// lasterror.cpp - the last-error value, one per thread.
//
// The module is loaded with dlopen. A thread-local variable of the usual
// model would be allocated by the C library on the first use in each
// thread, and when that allocation fails the C library ends the whole
// process. The initial-exec model places it in the static TLS block the C
// library sets up for every thread when the module is loaded (or the
// thread is created), so that reading or setting the last error never
// allocates.
#include "platform/posix/win32_api.h"

namespace {
__attribute__((tls_model("initial-exec"))) thread_local DWORD t_dwLastError = ERROR_SUCCESS;
}

extern "C" {

DWORD WINAPI GetLastError() {
    return t_dwLastError;
}

void WINAPI SetLastError(DWORD dwErrCode) {
    t_dwLastError = dwErrCode;
}
}
