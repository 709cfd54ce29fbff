// process.cpp - services of the running program, on Windows.
#include "platform/process.h"
#include "platform/win32.h"

#include <io.h>
#include <stdio.h>

std::string platformProgramPath() {
    char szPath[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    if (n == 0 || n >= sizeof szPath)
        return std::string();
    return std::string(szPath, n);
}

bool platformStderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

// A console shows the UTF-8 the command writes only in code page 65001.
void platformPrepareConsoleOutput() {
    if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr)))
        SetConsoleOutputCP(CP_UTF8);
}
