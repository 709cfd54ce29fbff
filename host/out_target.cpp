// out_target.cpp - where convert's result goes.
#include "host/out_target.h"

#include "host/failure.h"
#include "host/output.h"
#include "host/transcode.h"
#include "platform/newfiles.h"
#include "platform/process.h"
#include "platform/writetarget.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Names that mean the program's own standard output.
bool namesStandardOutput(const std::string& out) {
    // Decided by spelling, before the path is looked up, so that these names share the buffer of
    // standardOutput() instead of being opened a second time.
    return out == "-" || out == "/dev/stdout" || out == "/dev/fd/1" || out == "/proc/self/fd/1";
}

// Why the rules for shared folders refuse OUT; "" when they do not.
std::string refusalOf(const WriteTarget& t, const std::string& out) {
    // The caller's message has already named OUT, so the link is "it" when it is OUT itself; a
    // different link on the way is given by name.
    const std::string link = t.link == out ? std::string("it") : printableName(t.link);
    switch (t.refusal) {
    case WriteTarget::Refusal::None:
        return {};
    case WriteTarget::Refusal::ForeignLink:
        return link + " is a symbolic link in " + printableName(t.folder) +
               ", a folder everyone may write to, and may belong to another user: such a link is "
               "not followed (name the file it leads to)";
    case WriteTarget::Refusal::DanglingLink:
        return link + " is a symbolic link to " + printableName(t.path) +
               ", which does not exist: no file is created through a link";
    case WriteTarget::Refusal::ForeignFile:
        return "it belongs to another user and is in " + printableName(t.folder) +
               ", a folder everyone may write to, where it is not written";
    case WriteTarget::Refusal::LinkLoop:
        return link + " leads through too many symbolic links";
    }
    return {};
}

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // "a.csv" has an empty parent and gives "."; "out/a.csv" gives "out".
    return parent.empty() ? "." : parent.string();
}

} // namespace

OutTarget::OutTarget(const std::string& out)
    : shown_(out == "-" ? "standard output" : printableName(out)) {
    if (namesStandardOutput(out)) {
        bStream_ = bStdout_ = true;
        file_ = out;
        return;
    }
    const WriteTarget target = platformWriteTarget(out);
    if (const std::string why = refusalOf(target, out); !why.empty())
        throw CommandError("will not write " + shown_ + ": " + why);
    // From here on the resolved path is the one written to, while shown_ keeps the name the user
    // gave for messages.
    file_ = target.path;
    switch (platformPathKind(file_)) {
    case PathKind::Directory:
        throw CommandError("cannot write " + shown_ + ": it is a directory");
    case PathKind::Stream:
        bStream_ = true;
        return;
    case PathKind::Regular: {
        std::string why;
        // Opened now, although nothing is written before place(), so that a file that cannot be
        // written is refused before a result is made.
        if (!existing_.open(file_, &why))
            throw CommandError("cannot write " + shown_ + ": " + why);
        bExists_ = true;
        // A rename puts a new file under one name only; other hard links would keep the old
        // content. A count above 1 therefore forces writing in place.
        bInPlace_ = platformHardLinks(file_) > 1 || !ExistingFile::newFileTakesItsPlace();
        return;
    }
    case PathKind::Missing:
        bInPlace_ = !ExistingFile::newFileTakesItsPlace();
        return;
    case PathKind::Other:
        throw CommandError("cannot write " + shown_ + ": it is neither a file nor a stream");
    }
}

TempFile OutTarget::newResultFile(size_t nMaxPath) const {
    // Beside file_, not in the system's temporary folder, because a rename works only within one
    // file system.
    return newTempBeside(file_, nMaxPath);
}

void OutTarget::place(TempFile& temp) const {
    if (bInPlace_) {
        placeInPlace(temp);
        return;
    }
    // On the disk before it takes the old file's place, so that a crash
    // leaves the one or the other.
    if (!platformFlushFile(temp.path()) || !platformFlushFolder(temp.folder()))
        throw CommandError("cannot write " + shown_ +
                           ": the result could not be written to the "
                           "disk; " +
                           shown_ + " is as it was");
    // The new file takes the permissions and the owner of the old.
    if (bExists_)
        existing_.passAttributesTo(temp.path());
    std::string why;
    if (!platformPutInPlace(temp.path(), file_, !bExists_, &why))
        throw CommandError("cannot replace " + shown_ + ": " + why);
    // Only after the rename has succeeded: when a step above throws, temp still has its file.
    temp.renamedAway();
    // The rename is a change to the folder, so the folder is flushed as well. The result is
    // ignored, since the new file is already in place.
    platformFlushFolder(folderOf(file_));
}

void OutTarget::placeInPlace(TempFile& temp) const {
    std::string why;
    // A new file is made empty first, as any new file there is made.
    if (!bExists_ && !existing_.create(file_, &why))
        throw CommandError("cannot create " + shown_ + ": " + why);
    // The first try is made apart from the loop so that the note appears once, and only when there
    // is a wait.
    if (!existing_.tryLock()) {
        printMessage("note: another command is writing " + shown_ + "; waiting for it to end");
        // Polls every 50 ms instead of blocking, so that an interrupt can end the wait. temp is
        // not yet released at this point, so its file is still cleaned up.
        while (!existing_.tryLock()) {
            checkInterrupted();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // From here on the complete result is never removed before it is in
    // place: a stop of the command no longer takes it.
    const std::string from = temp.path();
    const std::string folder = temp.folder();
    temp.release();
    if (existing_.replaceContent(from, folder, &why))
        return;
    // An old file may be partly overwritten by now and is left there. A file that create() made
    // above is removed again, so no fragment stays under OUT's name.
    std::string state = shown_ + " may be incomplete";
    if (!bExists_) {
        std::error_code ec;
        // An error from the removal goes into ec and is dropped, so that the original reason in
        // why is what the user sees.
        fs::remove(file_, ec);
        state = shown_ + " was not made";
    }
    throw CommandError("cannot write " + shown_ + ": " + why + "; " + state +
                       ", the whole result is in " + printableName(from));
}

std::unique_ptr<ByteSink> OutTarget::openStream() const {
    if (bStdout_)
        return std::make_unique<OutputSink>(standardOutput());
    return std::make_unique<FileSink>(file_, shown_);
}
