// process.h - services of the running program that a command-line host
// needs and that differ per target.
#pragma once

#include <string>

// The full path of the running program ("" when it cannot be had).
std::string platformProgramPath();
// True when standard error is a terminal.
bool platformStderrIsTerminal();
// Prepares the terminal for the UTF-8 text a program writes.
void platformPrepareConsoleOutput();
