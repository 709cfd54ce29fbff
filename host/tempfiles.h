// tempfiles.h - the command's temporary files: removed when they are no
// longer needed, on every way out, also when the program is stopped by a
// signal or a console event.
#pragma once

#include <string>

class TempFile {
  public:
    // Takes charge of path, a file or a folder that the command creates.
    explicit TempFile(std::string path);
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();

    const std::string& path() const { return path_; }
    // The file has been renamed away: it is neither removed nor watched.
    void release();
    // Removes the file now; a note for the person when that fails.
    std::string remove();

  private:
    std::string path_;
    int nSlot_;
};

// A new file in the run's own temporary folder (made on first use in the
// system's temporary folder, readable by the user alone, removed at the
// end). The name ends in suffix.
TempFile newTempFile(const std::string& suffix);

// A new name beside path for a file that is to take path's place:
// ".NAME.xxxxxxxx.tmp" in path's folder, spelled with path's folder part as
// given. Nothing of that name exists when it is made. Its path is at most
// nMaxPath bytes long unless that is 0.
TempFile newTempBeside(const std::string& path, size_t nMaxPath = 0);
