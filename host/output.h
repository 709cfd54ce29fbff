// output.h - standard output and standard error as the command writes
// them: collected in a buffer and handed to the system in large pieces
// (a console or a device takes every write call on its own), UTF-8 text
// shown as its characters on a Windows console.
#pragma once

#include "platform/process.h"

#include <string>
#include <string_view>

// Thrown when the reader of standard output has gone (a closed pipe): the
// command stops reading and ends quietly.
struct OutputClosed {};

class Output {
  public:
    explicit Output(StdStream stream) : stream_(stream) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Whether what follows is UTF-8 text (the default) or bytes of another
    // encoding, which reach a console unchanged.
    void setUtf8(bool bUtf8);

    void put(std::string_view text) {
        buf_.append(text);
        bWritten_ = true;
        if (buf_.size() >= kFlushAt)
            flushWhole();
    }
    void put(char c) {
        buf_.push_back(c);
        bWritten_ = true;
        if (buf_.size() >= kFlushAt)
            flushWhole();
    }
    // Hands everything to the system. Throws OutputClosed when the reader
    // has gone, CommandError when the write fails.
    void flush();

    bool isTerminal() const { return platformIsTerminal(stream_); }
    // Something has been put since the program started.
    bool written() const { return bWritten_; }

  private:
    static constexpr size_t kFlushAt = 1 << 16;
    // Writes the buffer up to its last whole character.
    void flushWhole();
    void write(const char* lpData, size_t n);

    StdStream stream_;
    std::string buf_;
    bool bUtf8_ = true;
    bool bWritten_ = false;
};

Output& standardOutput();
Output& standardError();

// A line on standard error, written at once: "sepatext: <text>". Control
// characters in the text are shown escaped (printableText), whatever
// their source, so that no message can drive the terminal.
void printMessage(std::string_view text);

// A file name, or any text from outside, as the command shows it: control
// characters (those below 0x20, DEL and, as UTF-8, U+0080 to U+009F, which
// a terminal takes for commands) are written as \r, \n, \t, \xHH or
// \uHHHH; everything else, the backslash included, stays as it is.
std::string printableText(std::string_view text);
inline std::string printableName(std::string_view name) {
    return printableText(name);
}
