// input.cpp - preparing IN for the engine.
#include "host/input.h"

#include "host/cli.h"
#include "host/dos_copy.h"
#include "host/failure.h"
#include "host/progress.h"
#include "host/transcode.h"
#include "platform/charset.h"
#include "platform/process.h"
#include "sepatext/faehost.h"

#include <filesystem>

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
        if (*from == "csv" || *from == "CSV")
            o.lFormat = FAE_FORMAT_CSVD;
        else if (*from == "tsv" || *from == "TSV")
            o.lFormat = FAE_FORMAT_TSVD;
        else
            usageError(command, "--from takes csv or tsv, not '" + *from + "'");
    }
    if (const auto standIn = parsed.value("--replace")) {
        if (!o.encoding)
            usageError(command, "--replace is for text read with --encoding");
        o.standIn = standInOption(*standIn, command);
    }
    return o;
}

PreparedInput::PreparedInput(const std::string& in, const InputOptions& options, ProgressBar* lpBar)
    : in_(in), shown_(in == "-" ? "standard input" : in) {
    const bool bStdin = in == "-";
    const PathKind kind = bStdin ? PathKind::Stream : platformPathKind(in);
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
        nSize_ = std::filesystem::file_size(in, ec);
        return;
    }
    const uint64_t nTotal = kind == PathKind::Regular ? std::filesystem::file_size(in, ec) : 0;
    const ByteProgress progress = [lpBar, nTotal](uint64_t nRead) {
        if (lpBar && nTotal > 0)
            lpBar->update(static_cast<double>(nRead) / static_cast<double>(nTotal));
    };
    temp_.emplace(newCopyFile(shown_));
    note("reading " + shown_ + " through the DOS copy " + temp_->path());
    copy_ = std::make_unique<DosCopy>(in, shown_, options.encoding, options.standIn, temp_->path(),
                                      progress);
    copy_->fill(options.bFirstPartOnly ? kFirstPartBytes : 0);
    nSize_ = std::filesystem::file_size(temp_->path(), ec);
}

PreparedInput::~PreparedInput() = default;

bool PreparedInput::partial() const {
    return copy_ && !copy_->complete();
}

void PreparedInput::extend() {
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
