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

// The name of a result code ("fnfErr", "NOT_RECOGNIZED"), or "" when the
// code has none.
std::string_view statusName(int16_t wStatus);
// What a result code means, in a few words ("no such file or path").
std::string statusMeaning(int16_t wStatus);

// "no such file or path (fnfErr -43, reported by delimfae line 817)": the
// status with its name and number, and the module and line of the newest
// report the host library kept, when there is one.
std::string describeFailure(int16_t wStatus);

// What the host can add about a file the engine failed to open: "it is a
// directory", or "" when nothing.
std::string pathHint(const std::string& path);

// Forgets the reports kept so far; done before each engine call so that a
// failure is described with the report that call made.
void clearReports();

// Throws CommandError "<what> <file>: <describeFailure(status)>".
[[noreturn]] void failWithStatus(std::string_view what, const std::string& file, int16_t wStatus,
                                 std::string_view detail = {});
