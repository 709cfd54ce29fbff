// keeplasterror.h - the last-error value kept across the platform calls
// that the reading threads make on the host's thread, so that a host finds
// it at the return of an export as one thread leaves it.
#pragma once

#include "platform/win32.h"

class KeepLastError {
  public:
    KeepLastError() : dwSaved_(GetLastError()) {}
    ~KeepLastError() { SetLastError(dwSaved_); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

  private:
    DWORD dwSaved_;
};
