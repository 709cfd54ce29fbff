// input.h - IN as the engine reads it: the DOS file itself, or a DOS copy
// of it made in the run's temporary folder when it is standard input, a
// pipe, or text of another encoding or with LF line ends (--encoding).
#pragma once

#include "host/encoding.h"
#include "host/tempfiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DosCopy;
class ParsedArgs;
class ProgressBar;

struct InputOptions {
    std::optional<Encoding> encoding; // --encoding; none: IN is DOS text
    uint32_t lFormat = 0;             // --from: FAE_FORMAT_CSVD or _TSVD; 0 recognizes
    std::optional<char> standIn;      // --replace: the byte for a character code page 850 lacks
    bool bFirstPartOnly = false;      // only the first records are read: a copy may stop short
};

// --encoding and --from of a command line; a UsageError for a value the
// command does not know.
InputOptions inputOptions(const ParsedArgs& parsed, const std::string& command);

class PreparedInput {
  public:
    // "-" is standard input. With a progress bar, the copy is its current
    // pass. Throws CommandError.
    PreparedInput(const std::string& in, const InputOptions& options, ProgressBar* lpBar);
    ~PreparedInput();

    // The file the engine reads.
    const std::string& path() const { return temp_ ? temp_->path() : in_; }
    // IN as messages name it.
    const std::string& shown() const { return shown_; }
    // The engine reads a copy.
    bool copied() const { return temp_.has_value(); }
    // The size of the file the engine reads.
    uint64_t size() const { return nSize_; }
    // The copy holds only the first part of IN (bFirstPartOnly).
    bool partial() const;
    // Adds as much of IN again to a partial copy.
    void extend();
    // The offset in IN of byte n of the file the engine reads, for one of
    // its first bytes.
    uint64_t inputOffset(uint64_t n) const;
    // "; 3 characters replaced by '?' (...)" for a summary line when the
    // copy holds --replace's stand-in for characters code page 850 lacks;
    // "" otherwise.
    std::string replacedSummary() const;

    // Whether IN, a file, has changed since it was prepared (its size or
    // its time stamp): rows written to it meanwhile were not read, or only
    // in part. Says so in a note, or with bStrict throws CommandError
    // naming `what` ("convert"); does nothing for standard input and
    // streams, whose copy does not change.
    void checkUnchanged(const std::string& what, bool bStrict) const;

  private:
    struct Stamp {
        bool bKnown = false;
        uint64_t nSize = 0;
        int64_t nTime = 0;
    };
    static Stamp stampOf(const std::string& path);

    std::string in_;
    std::string shown_;
    std::optional<TempFile> temp_;
    std::unique_ptr<DosCopy> copy_;
    uint64_t nSize_ = 0;
    Stamp stamp_;
};

// Counts n more bytes of a copy of IN for the engine, which has written
// *lpnWritten so far; throws CommandError, as the engine would refuse the
// file, once the copy would reach the engine's limit of 4 GiB.
void countCopyBytes(uint64_t* lpnWritten, size_t n, const std::string& shown);

// The encoding an option names; a UsageError naming the option otherwise.
Encoding encodingOption(const std::string& value, const std::string& option,
                        const std::string& command);
