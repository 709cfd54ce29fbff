// msgbox_posix.cpp - the message box and the debugger break, without a
// window system.
//
// A box is written to standard error (caption, then text, line ends as
// newlines) and answered at once: Ignore for an Abort/Retry/Ignore box, so
// that the program goes on, and OK for any other.
#include "platform/posix/win32_api.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kTypeMask = 0x0000000Fu;

void writeText(const char* s) {
    // CR LF and a lone CR both end a line.
    for (; *s; ++s) {
        if (*s == '\r') {
            std::fputc('\n', stderr);
            if (s[1] == '\n')
                ++s;
        } else {
            std::fputc(*s, stderr);
        }
    }
    std::fputc('\n', stderr);
}

// True when a tracer (a debugger) is attached to the process.
bool debuggerAttached() {
    std::FILE* f = std::fopen("/proc/self/status", "re");
    if (!f)
        return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return tracer != 0;
}

} // namespace

extern "C" {

int WINAPI MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    flockfile(stderr);
    writeText(lpCaption ? lpCaption : "Error");
    writeText(lpText ? lpText : "");
    std::fflush(stderr);
    funlockfile(stderr);
    return (uType & kTypeMask) == MB_ABORTRETRYIGNORE ? IDIGNORE : IDOK;
}

void WINAPI DebugBreak() {
    if (debuggerAttached())
        std::raise(SIGTRAP);
}
}
