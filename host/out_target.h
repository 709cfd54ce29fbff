// out_target.h - OUT of convert, and how the result takes its place.
//
// A regular file (or a name not yet taken) gets the result through a
// temporary file beside it that is renamed over it once it is complete, so
// that a failure leaves it as it was; through a symbolic link that is the
// link's target (the link stays), and the file keeps its permissions and,
// where the system allows, its owner. A file with other names (hard links)
// is written in place once the complete result is at hand, so that every
// name sees it. Standard output ("-"), a FIFO and a device are written
// straight through.
#pragma once

#include "host/tempfiles.h"

#include <memory>
#include <string>

class ByteSink;

class OutTarget {
  public:
    // Throws CommandError for a folder or a path that cannot be written.
    explicit OutTarget(const std::string& out);

    const std::string& shown() const { return shown_; }
    // Written straight through: standard output, a FIFO, a device.
    bool isStream() const { return bStream_; }
    bool isStdout() const { return bStdout_; }
    // The regular file that takes the result (a link's target), or the
    // stream's path.
    const std::string& file() const { return file_; }
    // The file is written in place: it has other names.
    bool inPlace() const { return bInPlace_; }

    // A temporary file for the complete result, in the place it can be
    // renamed from; its path at most nMaxPath bytes long unless that is 0.
    TempFile newResultFile(size_t nMaxPath = 0) const;
    // Puts the complete result in temp into place: renamed over the file,
    // or copied into it in place. Throws CommandError; on a failure the
    // file is as it was, or (written in place) the message says where the
    // whole result was kept.
    void place(TempFile& temp) const;
    // The stream to write to (standard output, or the path opened).
    std::unique_ptr<ByteSink> openStream() const;

  private:
    std::string shown_;
    std::string file_;
    bool bStream_ = false;
    bool bStdout_ = false;
    bool bInPlace_ = false;
};
