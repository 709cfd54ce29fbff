// errnomap.h - system error numbers as Win32 error codes.
#pragma once

#include "platform/posix/win32_api.h"

// What the failing call was doing: some errors mean different things for
// a read and for a write.
enum class IoKind { Other, Read, Write };

// The Win32 code for an errno value. ENOENT gives ERROR_FILE_NOT_FOUND;
// callers that know a path refine it with win32ErrorForPath.
DWORD win32ErrorFromErrno(int err, IoKind kind = IoKind::Other);

// The Win32 code for an errno value met while resolving lpszPath: ENOENT
// becomes ERROR_PATH_NOT_FOUND when the folder the name lies in is missing.
DWORD win32ErrorForPath(int err, const char* lpszPath);
