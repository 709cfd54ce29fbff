// failure.h - how the command fails: one clear line on standard error.
//
// A failed command throws CommandError (exit status 1) or UsageError (exit
// status 2); main() prints the message as the one line the person sees.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown at the next safe point once the program has been asked to stop
// (Ctrl-C on a Windows console): the sessions and temporary files are ended
// in order on the way out.
struct Interrupted {};
// Throws Interrupted when a request to stop has been noted.
void checkInterrupted();

// The name of a result code ("fnfErr", "NOT_RECOGNIZED"), or "" when the
// code has none.
std::string_view statusName(int16_t wStatus);
// What a result code means, in a few words ("no such file or path").
std::string statusMeaning(int16_t wStatus);

// "fnfErr -43, reported by delimfae line 817": the status's name and
// number, and the module and line of the newest report the host library
// kept, when there is one.
std::string statusDetails(int16_t wStatus);
// "no such file or path (fnfErr -43, reported by delimfae line 817)".
std::string describeFailure(int16_t wStatus);

// What the host can add about a file the engine failed to open: "it is a
// directory", or "" when nothing.
std::string pathHint(const std::string& path);

// Forgets the reports kept so far; done before each engine call so that a
// failure is described with the report that call made.
void clearReports();

// Throws CommandError "<what> <file>: <meaning>: <detail> (<details>)":
// the plain reason first, the engine's code and report after it.
[[noreturn]] void failWithStatus(std::string_view what, const std::string& file, int16_t wStatus,
                                 std::string_view detail = {});
// The same with a reason of the command's own in place of the meaning.
[[noreturn]] void failWithReason(std::string_view what, const std::string& file, int16_t wStatus,
                                 std::string_view reason);

// --verbose: every report the engine made for a failure is listed, and the
// steps the command takes are told, on standard error.
void setVerbose(bool bOn);
bool verbose();
// Each report the host library kept, one line each.
void printReports();
// A line on standard error with --verbose.
void note(const std::string& text);

// The assertion dialogs of the engine module's support library, where the
// module lets the host take them (on Linux, where a box would be printed
// into the command's messages): each is answered Ignore, as the box would
// be, and listed with --verbose only; the failure it comes with is
// reported on its own. lpModule: the loaded module.
void takeEngineAssertions(void* lpModule);
