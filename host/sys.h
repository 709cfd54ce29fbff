// sys.h - the few services of the command that differ per target. CMake
// builds sys_win32.cpp or sys_posix.cpp into the program.
#pragma once

#include <string>

// The full path of the running program.
std::string programPath();
// True when standard error is a terminal (the progress bar goes there).
bool stderrIsTerminal();
// Prepares the terminal for the UTF-8 text the command writes.
void prepareConsoleOutput();
