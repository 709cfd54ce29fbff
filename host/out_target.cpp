// out_target.cpp - where convert's result goes.
#include "host/out_target.h"

#include "host/failure.h"
#include "host/output.h"
#include "host/transcode.h"
#include "platform/process.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Names that mean the program's own standard output.
bool namesStandardOutput(const std::string& out) {
    return out == "-" || out == "/dev/stdout" || out == "/dev/fd/1" || out == "/proc/self/fd/1";
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    return !ec && pa == pb;
}

} // namespace

OutTarget::OutTarget(const std::string& out) : shown_(out == "-" ? "standard output" : out) {
    if (namesStandardOutput(out)) {
        bStream_ = bStdout_ = true;
        file_ = out;
        return;
    }
    file_ = platformResolveLinks(out);
    // A path that is no link comes back as it was given, or spelled in full.
    if (samePath(file_, out))
        file_ = out;
    switch (platformPathKind(file_)) {
    case PathKind::Directory:
        throw CommandError("cannot write " + shown_ + ": it is a directory");
    case PathKind::Stream:
        bStream_ = true;
        return;
    case PathKind::Regular:
        bInPlace_ = platformHardLinks(file_) > 1;
        return;
    case PathKind::Missing:
        return;
    case PathKind::Other:
        throw CommandError("cannot write " + shown_ + ": it is neither a file nor a stream");
    }
}

TempFile OutTarget::newResultFile(size_t nMaxPath) const {
    return newTempBeside(file_, nMaxPath);
}

void OutTarget::place(TempFile& temp) const {
    std::error_code ec;
    if (bInPlace_) {
        try {
            FileSource in(temp.path(), "the result in " + temp.path());
            FileSink sink(file_, shown_);
            copyBytes(in, sink, nullptr);
            sink.close();
        } catch (const CommandError& e) {
            // The file may be cut short now: the whole result stays.
            const std::string kept = temp.path();
            temp.release();
            throw CommandError(std::string(e.what()) + "; " + shown_ +
                               " may be incomplete, the whole result is in " + kept);
        }
        temp.remove();
        return;
    }
    // The new file takes the permissions and the owner of the old.
    const fs::file_status old = fs::status(file_, ec);
    if (!ec && fs::exists(old)) {
        fs::permissions(temp.path(), old.permissions(), ec);
        platformCopyOwner(file_, temp.path());
    }
    fs::rename(temp.path(), file_, ec);
    if (ec)
        throw CommandError("cannot replace " + shown_ + ": " + ec.message());
    temp.release();
}

std::unique_ptr<ByteSink> OutTarget::openStream() const {
    if (bStdout_)
        return std::make_unique<OutputSink>(standardOutput());
    return std::make_unique<FileSink>(file_, shown_);
}
