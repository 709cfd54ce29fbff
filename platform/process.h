// process.h - services of the running program that a command-line host
// needs and that differ per target: its path, its standard streams, the
// terminal, interrupts, and the kinds of paths it writes to.
#pragma once

#include <cstddef>
#include <string>

// The full path of the running program ("" when it cannot be had).
std::string platformProgramPath();

// A command-line argument as UTF-8 text (arguments come in the ANSI code
// page on Windows, in UTF-8 elsewhere).
std::string platformArgumentAsUtf8(const std::string& arg);

enum class StdStream { Input = 0, Output = 1, Error = 2 };

// True when the stream is a terminal (on Windows, a console).
bool platformIsTerminal(StdStream stream);
// The columns and rows of the terminal standard output goes to; false when
// it goes to none or the size cannot be had.
bool platformTerminalSize(int* lpnColumns, int* lpnRows);

enum class WriteStatus { Written, Closed, Failed };

// Writes all n bytes to standard output or standard error, in as few
// system calls as the system allows. Closed: the reader has gone (a closed
// pipe). On a Windows console, bUtf8 text is shown as the characters it
// holds (through the console's wide-character interface); the text must
// then end on a character boundary. Other bytes go out unchanged.
WriteStatus platformWrite(StdStream stream, const char* lpData, size_t n, bool bUtf8);

// Reads up to n bytes of standard input, unconverted: the number read, 0 at
// its end, -1 on a failure.
long platformReadStdin(char* lpData, size_t n);

// Catches the requests to stop the program: SIGINT, SIGTERM and SIGHUP on
// Linux, where the handler removes the files named below and ends the
// program at once; the console's Ctrl-C, Ctrl-Break and close events on
// Windows, where the handler only notes the request, so that the program
// ends its engine calls in order and removes the files itself (the engine
// holds them open, and Windows removes no open file). A program ended from
// outside on Windows, where no handler runs (under wine also by SIGTERM),
// has its files removed by the run's keeper. A closed pipe ends no
// program: writes to it answer Closed.
void platformCatchInterrupts();
// True once a request to stop has been noted (Windows only).
bool platformInterrupted();
// Names a file or an empty folder to remove when the program is stopped;
// returns its slot, or -1 when every slot is taken. The text is copied.
int platformRemoveOnInterrupt(const char* lpszPath);
// The path of the slot is no longer to be removed.
void platformKeepOnInterrupt(int nSlot);
// While one lives, a request to stop waits until the last one ends, so
// that making a file or folder and naming it for removal go together: a
// signal between the two would leave it behind. (On Windows a request is
// only noted anyway: nothing waits.)
class InterruptsHeld {
  public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

enum class PathKind {
    Missing,   // nothing of that name
    Regular,   // a regular file
    Directory, // a folder
    Stream,    // written to, never replaced: a FIFO, a device, a socket, a pipe
    Other,
};

// What a path names, its links followed.
PathKind platformPathKind(const std::string& path);

// How many names (hard links) the file has; 0 when it cannot be told.
unsigned platformHardLinks(const std::string& path);

// When the program was started as a helper of the platform's own (on
// Windows the keeper of a run, platform/win32/keeper.h), does the helper's
// work and returns true with its exit status in *lpnStatus; false for an
// ordinary start. Called before anything else.
bool platformRunHelper(int argc, char** argv, int* lpnStatus);
