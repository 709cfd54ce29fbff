// handlestream.h - a C stream that writes through a file handle the
// platform opened.
#pragma once

#include "platform/win32.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

// The stream takes h; null with errno EMFILE (h closed) when none can be had.
inline std::FILE* writeStreamOf(HANDLE h) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0)
            _close(fd);
        else
            CloseHandle(h);
        errno = EMFILE;
    }
    return f;
}
