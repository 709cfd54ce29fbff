// out_target.h - OUT of convert, and how the result takes its place.
//
// What OUT names is found as the system's protections for shared folders
// would find it (platform/writetarget.h): another user's link in a sticky
// folder that everyone may write to is not followed, no file is created
// through a link to nothing, and another user's file in such a folder is
// not written. A file that may not be written (a read-only one) is refused
// as a redirection of the shell would refuse it.
//
// The result is written into a private folder beside the file that takes
// it. A file not there yet, or with no other names, gets it by a rename
// once it is complete and on the disk, so that OUT is always either the
// old file or the whole new one; through a symbolic link that is the
// link's target (the link stays), and the file keeps its permissions and,
// where the system allows, its owner. A file with other names (hard links)
// gets the complete result in place, so that every name sees it, under a
// lock that a second command waits for; a stop of the command does not
// cut that copy short (platform/existingfile.h). Windows writes every
// existing file in place, which keeps all its attributes. Standard output
// ("-"), a FIFO and a device are written straight through.
#pragma once

#include "host/tempfiles.h"
#include "platform/existingfile.h"

#include <memory>
#include <string>

class ByteSink;

class OutTarget {
  public:
    // Throws CommandError for a folder, a path that cannot be written, or
    // one the rules above refuse.
    explicit OutTarget(const std::string& out);

    const std::string& shown() const { return shown_; }
    // Written straight through: standard output, a FIFO, a device.
    bool isStream() const { return bStream_; }
    bool isStdout() const { return bStdout_; }
    // The file that takes the result (a link's target), or the stream's
    // path.
    const std::string& file() const { return file_; }
    // The file is given its new content in place.
    bool inPlace() const { return bInPlace_; }

    // A temporary file for the complete result, in a private folder where
    // it can be renamed from; its path at most nMaxPath bytes long unless
    // that is 0.
    TempFile newResultFile(size_t nMaxPath = 0) const;
    // Puts the complete result in temp into place. Throws CommandError; on
    // a failure the file is as it was, or (written in place) the message
    // says where the whole result was kept.
    void place(TempFile& temp) const;
    // The stream to write to (standard output, or the path opened).
    std::unique_ptr<ByteSink> openStream() const;

  private:
    void placeInPlace(TempFile& temp) const;

    std::string shown_;
    std::string file_;
    bool bStream_ = false;
    bool bStdout_ = false;
    bool bInPlace_ = false;
    bool bExists_ = false;
    // The existing file, open for writing from the start.
    mutable ExistingFile existing_;
};
