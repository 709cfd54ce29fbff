// process.cpp - services of the running program, on Linux.
#include "platform/process.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

std::string platformProgramPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

bool platformStderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

// Terminals take UTF-8 as it is.
void platformPrepareConsoleOutput() {}
