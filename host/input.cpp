// input.cpp - preparing IN for the engine.
#include "host/input.h"

#include "host/cli.h"
#include "host/dos_copy.h"
#include "host/failure.h"
#include "host/output.h"
#include "host/progress.h"
#include "host/transcode.h"
#include "platform/charset.h"
#include "platform/process.h"
#include "sepatext/faehost.h"

#include <filesystem>

// Works out how IN is to be read and which file the engine opens: IN itself or a temporary DOS
// copy. inputOptions turns the parsed options into an InputOptions, from which the PreparedInput
// constructor chooses between the two. When it makes a copy it sets temp_ and copy_, and the later
// questions about offsets, replacements and completeness are answered from copy_. extend uses
// copy_ unchecked, so call it only after partial has returned true. A regular file is stamped
// before it is read, and checkUnchanged compares that stamp with a fresh one.
Encoding encodingOption(const std::string& value, const std::string& option,
                        const std::string& command) {
    std::optional<Encoding> e = Encoding::find(value);
    if (!e)
        usageError(command, option + ": no encoding named '" + value +
                                "' can be converted (utf-8, utf-16, cp1252, latin1, gb18030, "
                                "... or cpNNN: " +
                                platformEncodingListHint() + ")");
    return *e;
}

InputOptions inputOptions(const ParsedArgs& parsed, const std::string& command) {
    InputOptions o;
    if (const auto enc = parsed.value("--encoding"))
        o.encoding = encodingOption(*enc, "--encoding", command);
    if (const auto from = parsed.value("--from")) {
        // Only the all-lower and all-upper spellings match: "Csv" ends in the usage error. Without
        // --from, lFormat stays 0.
        if (*from == "csv" || *from == "CSV")
            o.lFormat = FAE_FORMAT_CSVD;
        else if (*from == "tsv" || *from == "TSV")
            o.lFormat = FAE_FORMAT_TSVD;
        else
            usageError(command, "--from takes csv or tsv, not '" + *from + "'");
    }
    if (const auto standIn = parsed.value("--replace")) {
        // Relies on --encoding having been handled above, so that o.encoding is already set.
        if (!o.encoding)
            usageError(command, "--replace is for text read with --encoding");
        o.standIn = standInOption(*standIn, command);
    }
    return o;
}

namespace {

// Files of 4 GiB or more the engine does not read.
constexpr uint64_t kEngineFileLimit = 0xFFFFFFFFull;

} // namespace

void countCopyBytes(uint64_t* lpnWritten, size_t n, const std::string& shown) {
    // Compares n with the room left instead of adding first, so the sum cannot wrap. With
    // 0xFFFFFFF0 bytes written, 15 remain: n = 15 reaches the limit exactly and passes, n = 16
    // throws and leaves the count as it was.
    if (n > kEngineFileLimit - *lpnWritten)
        throw CommandError("cannot read " + shown + ": " + statusMeaning(FILE_TOO_LARGE) +
                           " (its copy for the engine was stopped there)");
    *lpnWritten += n;
}

PreparedInput::Stamp PreparedInput::stampOf(const std::string& path) {
    std::error_code ec;
    Stamp st;
    st.nSize = std::filesystem::file_size(path, ec);
    if (ec)
        return {};
    const auto when = std::filesystem::last_write_time(path, ec);
    if (ec)
        return {};
    st.nTime = static_cast<int64_t>(when.time_since_epoch().count());
    st.bKnown = true;
    return st;
}

PreparedInput::PreparedInput(const std::string& in, const InputOptions& options, ProgressBar* lpBar)
    : in_(in), shown_(in == "-" ? "standard input" : printableName(in)) {
    const bool bStdin = in == "-";
    const PathKind kind = bStdin ? PathKind::Stream : platformPathKind(in);
    // Stamped before the first read, so that a write during the copying shows as a change. For
    // anything but a regular file bKnown stays false and checkUnchanged returns at once.
    if (kind == PathKind::Regular)
        stamp_ = stampOf(in);
    std::error_code ec;
    // The engine reads a file by its name and more than once: a stream is
    // read through a copy. So is text that is not DOS text already.
    if (kind != PathKind::Stream && !options.encoding) {
        nSize_ = kind == PathKind::Regular ? std::filesystem::file_size(in, ec) : 0;
        return;
    }
    // Text whose bytes are all ASCII is the same text in code page 850:
    // the engine reads the file itself.
    if (kind == PathKind::Regular && options.encoding && !options.bFirstPartOnly &&
        readsAsItIs(in, *options.encoding)) {
        note("reading " + shown_ + " as it is: its bytes are all ASCII");
        // temp_ and copy_ stay empty here, so path() gives IN's own name and inputOffset returns n
        // unchanged.
        nSize_ = std::filesystem::file_size(in, ec);
        return;
    }
    const uint64_t nTotal = kind == PathKind::Regular ? std::filesystem::file_size(in, ec) : 0;
    const ByteProgress progress = [lpBar, nTotal](uint64_t nRead) {
        // A total of 0, as for a stream, gives no fraction, so the bar is left alone.
        if (lpBar && nTotal > 0)
            lpBar->update(static_cast<double>(nRead) / static_cast<double>(nTotal));
    };
    // Must come before copy_, which writes to this path. The class declares temp_ first as well,
    // so copy_ is destroyed while temp_ still exists.
    temp_.emplace(newCopyFile(shown_));
    note("reading " + shown_ + " through the DOS copy " + temp_->path());
    copy_ = std::make_unique<DosCopy>(in, shown_, options.encoding, options.standIn, temp_->path(),
                                      progress);
    copy_->fill(options.bFirstPartOnly ? kFirstPartBytes : 0);
    nSize_ = std::filesystem::file_size(temp_->path(), ec);
}

// Defined here because the header only declares DosCopy, and unique_ptr needs the complete type to
// delete it.
PreparedInput::~PreparedInput() = default;

bool PreparedInput::partial() const {
    return copy_ && !copy_->complete();
}

void PreparedInput::extend() {
    // Asks for as much again as was taken so far, so the part doubles with each call: 1 MB, 2 MB,
    // 4 MB, until IN ends.
    copy_->fill(copy_->taken());
    std::error_code ec;
    nSize_ = std::filesystem::file_size(temp_->path(), ec);
}

uint64_t PreparedInput::inputOffset(uint64_t n) const {
    return copy_ ? copy_->inputOffset(n) : n;
}

std::string PreparedInput::replacedSummary() const {
    return copy_ ? copy_->replacedSummary() : std::string();
}

void PreparedInput::checkUnchanged(const std::string& what, bool bStrict) const {
    if (!stamp_.bKnown)
        return;
    const Stamp now = stampOf(in_);
    if (now.bKnown && now.nSize == stamp_.nSize && now.nTime == stamp_.nTime)
        return;
    std::string change;
    // Size is tested ahead of time, because a write that changes the size normally changes the
    // time stamp too, and the sizes tell the user more.
    if (!now.bKnown)
        change = "it is no longer there";
    else if (now.nSize != stamp_.nSize)
        change = "its size went from " + std::to_string(stamp_.nSize) + " to " +
                 std::to_string(now.nSize) + " bytes";
    else
        change = "its time stamp changed";
    const std::string why = shown_ + " changed while it was read (" + change +
                            "): what was written to it after the start was not read, and the "
                            "last row read may be incomplete";
    if (bStrict)
        throw CommandError("cannot " + what + " " + why + "; nothing was written (--strict)");
    printMessage("note: " + why);
}
