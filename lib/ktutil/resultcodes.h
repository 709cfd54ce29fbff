// resultcodes.h - the 16-bit result codes of the support library and the
// mapping of Win32 error codes onto them.
#pragma once

#include "platform/win32.h"
#include "sepatext/faehost.h" // the code values shared with the host

#include <cstdint>

// The result code of a Win32 error code: 0 for 0, the mapped code for the
// errors the library knows (ERROR_FILE_TOO_LARGE gives FILE_TOO_LARGE),
// otherwise the error's low 16 bits as a signed value.
int16_t fsmaperr(DWORD dwWinError);

// The result code of the thread's current last-error value. The value itself
// is left as it was.
int16_t fsgeterr();
