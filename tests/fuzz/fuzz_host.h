// fuzz_host.h - what every fuzz target shares: the files of a run, kept in
// memory by the platform layer; the platform failure the input asks for;
// and the checks every run ends with.
#pragma once

#include "fuzz_input.h"

#include "platform/testhooks.h"

#include <cstdint>
#include <string>

// The files a run uses; the platform keeps them in memory.
extern const char* const kFuzzFile;
extern const char* const kFuzzOtherFile;

// What may make an export fail in a run without a fault of the engine.
struct Explained {
    bool bFault = false;   // a platform call was made to fail: any negative status
    bool bChanged = false; // the file changed under the engine: FILE_CHANGED
    bool bWide = false;    // the file may hold a row wider than field numbers reach

    // True when status is a failure that these explain.
    bool allows(int16_t status) const;
    // True when a report of that status may come; NOT_RECOGNIZED always may.
    bool allowsReport(int32_t lStatus) const;
};

// A target's work on one decoded input.
using FuzzBody = void (*)(const FuzzRun& run, Explained& why);

// fuzz_host.cpp also holds every target's LLVMFuzzerInitialize: the files
// kept in memory, the assertion dialogs answered.
// LLVMFuzzerTestOneInput of every target. The fault the input names is
// armed; its operation 7 is opSeven, the one the target has most use for.
// After the body: no report but those explained, and neither file held.
int fuzzOne(const uint8_t* lpData, size_t size, FuzzBody body, PlatformFaultOp opSeven);

// Arms a failure of the running input's nth transfer op (from now on): it
// moves uBytes first and then fails with dwError, or with dwError 0
// succeeds short of what was asked, as when the file ended early.
void armPartialTransfer(Explained& why, PlatformFaultOp op, uint32_t nth, uint32_t uBytes,
                        DWORD dwError);

// The failure an arranged fault of op answers with.
DWORD faultError(PlatformFaultOp op);

// The file's bytes, as a program other than the engine sets and reads them.
void putFile(const char* lpszName, const std::string& bytes);
std::string getFile(const char* lpszName);
bool fileExists(const char* lpszName);

// The engine's reading switches: every field by the general rules, and the
// block scanner held to SSE2. The targets read a file again with each and
// compare what comes back.
extern "C" void forceGeneralReadingRules(bool bForce);
extern "C" void forceSse2Scanner(bool bForce);
// The reading threads forced with tiny chunks and slots (2 or more
// workers), or the module's own sizes again (0).
extern "C" void forceReadingThreads(uint32_t lWorkers);
