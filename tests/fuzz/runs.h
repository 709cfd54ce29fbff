// runs.h - the two kinds of run: reading a fuzzed file, and writing fuzzed
// fields (and reading them back).
#pragma once

#include "fuzz_input.h"

#include <string>

// Both write the file at path; bFaults says that a fault is armed.
void runImport(const FuzzRun& run, const std::string& path, bool bFaults);
void runExport(const FuzzRun& run, const std::string& path, bool bFaults);

// Writes bytes to the file at path (aborts the run when it cannot).
void writeWholeFile(const std::string& path, const std::string& bytes);
std::string readWholeFile(const std::string& path);
