// keeper.h - the keeper of a run on Windows: a second process of the
// program, started with its first temporary file, that outlives it. A
// program ended from outside (TerminateProcess; under wine SIGTERM and
// SIGKILL, which reach no handler of a Windows program) runs no code of
// its own; the keeper then removes the files and folders it left, and
// finishes a file it was giving new content in place.
//
// The program tells the keeper what to do through a pipe that is the
// keeper's standard input, a line per change; the pipe's end is the
// program's end, orderly or not.
#pragma once

#include <string>

namespace keeper {

// The path of slot nSlot is to be removed, or no longer.
void remember(int nSlot, const char* lpszPath);
void forget(int nSlot);

// The program is giving `to` the content of `from`; should it end before
// it says `copied`, the keeper makes the whole copy, then removes `from`
// and `folder`.
void copying(const std::string& from, const std::string& to, const std::string& folder);
void copied();

// The argument a keeper is started with, and its work: returns its status.
constexpr const char* kArgument = "--sepatext-keeper";
int run(int argc, char** argv);

} // namespace keeper
