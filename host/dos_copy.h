// dos_copy.h - the copy of IN the engine reads when it cannot read IN
// itself: standard input, or text of another encoding (--encoding)
// converted into code page 850 with its line ends as they stand. The copy
// is made whole, or only its first part for a command that shows the first
// records, grown on demand. A file whose bytes are all ASCII needs none.
#pragma once

#include "host/encoding.h"
#include "host/tempfiles.h"
#include "host/to_dos.h"
#include "host/transcode.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// The first part a copy of only the first records begins with, in bytes
// of IN; each growth doubles it.
constexpr uint64_t kFirstPartBytes = 1 << 18;

// Whether the engine reads the regular file at path as it is for text of
// encoding `from`: every byte is ASCII, and ASCII reads as itself there.
bool readsAsItIs(const std::string& path, const Encoding& from);

// A new file in the temporary folder for the copy of IN; a CommandError
// that names the folder and the variable that chooses it when none can be
// made.
TempFile newCopyFile(const std::string& shown);

class DosCopy {
  public:
    // in: a file, or "-" for standard input; without `from` the copy holds
    // IN's bytes unchanged. standIn: the byte for a character code page 850
    // lacks; without it such characters are refused.
    DosCopy(const std::string& in, const std::string& shown, const std::optional<Encoding>& from,
            std::optional<char> standIn, std::string path, ByteProgress progress);
    ~DosCopy();

    // Adds at least nBytes more of IN to the copy (all of the rest for 0).
    // Throws CommandError for input that cannot be read or converted, and,
    // without a stand-in, once the part converted holds characters code
    // page 850 lacks: every one of them, with its count and first line.
    void fill(uint64_t nBytes);
    // The copy holds all of IN.
    bool complete() const { return bEnd_; }
    // Bytes of IN in the copy.
    uint64_t taken() const { return nTaken_; }
    // The offset in IN of the character at offset nCopy of the copy, for
    // one of its first bytes (the start of IN).
    uint64_t inputOffset(uint64_t nCopy) const;
    // "; 3 characters replaced by '?' (U+20AC '€' 2 times from line 3,
    // ...)" when the copy holds the stand-in for characters code page 850
    // lacks; "" otherwise.
    std::string replacedSummary() const;

  private:
    // fill(0) for a file: the next piece is read while one is converted.
    void fillWhole();
    void checkLacking() const;
    void openFile();
    void closeFile();
    // Waits for the piece before, then has writer write out to the copy.
    template <class Writer> void writeNext(Writer& writer, const std::string& out);
    [[noreturn]] void fail() const;

    std::string shown_;
    std::optional<Encoding> from_;
    std::optional<char> standIn_;
    std::string path_;
    ByteProgress progress_;
    std::unique_ptr<ByteSource> source_;
    std::unique_ptr<ToDos> conv_;
    std::string buf_;
    size_t nHeld_ = 0;      // bytes read but not yet converted, at the start of buf_
    std::string head_;      // the first bytes of IN, for offsets
    uint64_t nRead_ = 0;    // bytes read from IN
    uint64_t nTaken_ = 0;   // bytes of IN converted
    uint64_t nWritten_ = 0; // bytes of the copy
    bool bEnd_ = false;
    bool bFile_ = false;    // IN is a file, which a helper thread may read
    bool bStarted_ = false; // the copy's file has been written
    std::FILE* file_ = nullptr;
};
