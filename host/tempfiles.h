// tempfiles.h - the command's temporary files: made so that nobody else can
// have a hand in them (see platform/newfiles.h), and removed when they are
// no longer needed, on every way out, also when the program is stopped by a
// signal or a console event.
#pragma once

#include <cstdio>
#include <string>

class TempFile {
  public:
    // Takes charge of path, a file or a folder that the command creates;
    // and of the folder that holds it, when that is the file's own.
    explicit TempFile(std::string path, std::string folder = {});
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();

    const std::string& path() const { return path_; }
    // The private folder the file was made in ("" when it has none).
    const std::string& folder() const { return folder_; }
    // The file and its folder are no longer removed or watched: the file
    // has been renamed away, or is to be kept.
    void release();
    // The file has been renamed away: its folder goes.
    void renamedAway();
    // Removes the file (and its folder) now; a note for the person when
    // that fails.
    std::string remove();

  private:
    std::string path_;
    std::string folder_;
    int nSlot_;
    int nFolderSlot_;
};

// A new file in the run's own temporary folder (made on first use in the
// system's temporary folder, open to the user alone, removed at the end).
// The name ends in suffix.
TempFile newTempFile(const std::string& suffix);

// A new file for a result that is to take path's place: "result" in a
// private folder ".NAME.xxxxxxxx.tmp" made beside path (in path's folder,
// spelled with path's folder part as given), where nobody else can reach
// it. The file's path is at most nMaxPath bytes long unless that is 0.
TempFile newTempBeside(const std::string& path, size_t nMaxPath = 0);

// The file a FileSink writes: a new file, created exclusively (nothing,
// not even a link, may have its name) and open to the user alone from its
// first byte; or, when path names a FIFO or a device, that stream as it
// is. Null with errno set when it cannot be had.
std::FILE* openFileToWrite(const std::string& path);
