// sys_posix.cpp - target services on Linux.
#include "host/sys.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

std::string programPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

bool stderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

// Terminals take UTF-8 as it is.
void prepareConsoleOutput() {}
