// input.cpp - preparing IN for the engine.
#include "host/input.h"

#include "host/cli.h"
#include "host/failure.h"
#include "host/progress.h"
#include "host/transcode.h"
#include "platform/process.h"
#include "sepatext/faehost.h"

#include <filesystem>

Encoding encodingOption(const std::string& value, const std::string& option,
                        const std::string& command) {
    std::optional<Encoding> e = Encoding::find(value);
    if (!e)
        usageError(command, option + ": no encoding named '" + value +
                                "' can be converted (utf-8, utf-16, cp850, cp1252, latin1, "
                                "iso-8859-15, shift_jis, ... or cpNNN)");
    // Reached with a value in e, since usageError leaves by throwing.
    return *e;
}

// Options not given keep their defaults: no encoding, and format 0, which leaves recognition to
// the engine.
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
    return o;
}

// Chooses between reading IN where it is and reading a copy. Whether temp_ is filled records that
// choice: path() and copied() go by it, so the early return must leave it empty.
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
    const uint64_t nTotal = kind == PathKind::Regular ? std::filesystem::file_size(in, ec) : 0;
    // A stream has no size known in advance, so nTotal stays 0 and the bar is left alone; this
    // also keeps the division off zero. With 200 of 800 bytes read, the bar gets 0.25.
    const ByteProgress progress = [lpBar, nTotal](uint64_t nRead) {
        if (lpBar && nTotal > 0)
            lpBar->update(static_cast<double>(nRead) / static_cast<double>(nTotal));
    };
    temp_.emplace(newTempFile(".dos"));
    note("reading " + shown_ + " through the DOS copy " + temp_->path());
    FileSink sink(temp_->path(), "a temporary copy of " + shown_);
    // Both sources are declared outside the branch because lpSource points into one of them until
    // the copying ends. The file is opened only when IN is not standard input.
    std::optional<FileSource> file;
    StdinSource stdinSource;
    ByteSource* lpSource = &stdinSource;
    if (!bStdin)
        lpSource = &file.emplace(in, shown_);
    if (options.encoding)
        convertToDos(*lpSource, *options.encoding, sink, shown_, progress);
    else
        copyBytes(*lpSource, sink, progress);
    // Closed before the size is taken, so that the size is that of the finished copy. It can
    // differ from the size of IN, as converting may change the number of bytes.
    sink.close();
    nSize_ = std::filesystem::file_size(temp_->path(), ec);
}
