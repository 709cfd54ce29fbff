// closehandle.cpp - ending a handle of any kind: a file, a thread or an
// event. Each kind takes its values from a range of its own, so a value
// names at most one of them.
#include "platform/posix/openfile.h"
#include "platform/posix/waitables.h"

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (platformRemoveOpenFile(hObject) || platformRemoveWaitable(hObject))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
