// existingfile.h - a file that is there already and is to get new content:
// opened for writing without being changed by the open, locked against a
// second writer, and given its new content in place so that no stop of the
// program leaves it half written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ExistingFile {
  public:
    ExistingFile() = default;
    ~ExistingFile();
    ExistingFile(ExistingFile&& other) noexcept : h_(other.h_), path_(std::move(other.path_)) {
        other.h_ = kNone;
    }
    ExistingFile& operator=(ExistingFile&&) = delete;
    ExistingFile(const ExistingFile&) = delete;

    // Opens the regular file at path for writing, as a redirection of the
    // shell would (a read-only file is refused, also on Windows where only
    // its attribute says so); false with the reason otherwise.
    bool open(const std::string& path, std::string* lpReason);
    bool isOpen() const { return h_ != kNone; }
    // Makes a new, empty file at path, with the access any new file gets
    // there (nothing of the name may exist, not even a link), and opens it
    // for writing; false with the reason otherwise.
    bool create(const std::string& path, std::string* lpReason);

    // Takes the lock for writing; false at once while another program
    // holds it. It lasts until the file is closed.
    bool tryLock();

    // Whether a file made elsewhere can take a file's place with all that
    // belongs to it, its permissions and owner, or those of a new file
    // (Linux). Where it cannot (Windows: access lists are inherited where
    // a file is made, and under wine they do not carry every mode), every
    // file gets its content in place, a new one too.
    static bool newFileTakesItsPlace();
    // Gives the file at `to` this file's permissions and, where the system
    // allows it, its owner and group.
    void passAttributesTo(const std::string& to) const;

    // Gives the file the content of the file `from`, from its start to its
    // end, and then removes `from` and the folder `folder` that holds it.
    // The copy goes on to its end when the program is stopped or killed
    // meanwhile (a process of its own finishes it), so that the file is
    // never left half written by the program's end. False with the reason
    // when a read or a write fails: `from` then stays where it is.
    bool replaceContent(const std::string& from, const std::string& folder, std::string* lpReason);

  private:
    // Opens path for open and create: how is the open flags (POSIX) or the
    // creation disposition (Windows).
    bool openAs(const std::string& path, uint32_t how, std::string* lpReason);

    static constexpr intptr_t kNone = -1;
    intptr_t h_ = kNone; // a file descriptor, or a HANDLE
    std::string path_;
};

// An existing FIFO, device or socket opened for writing ("wb"), nothing
// created; null with errno set (EEXIST for a regular file or a folder).
std::FILE* platformOpenStream(const std::string& path);

// Puts the complete file `from` in the place of `to` at once: `to` names
// the old file or the new one, never a part of either. bNew: nothing was
// at `to` when the command began; the file then gets the access a new
// file has by default (0666 less the umask), where `from` was the user's
// alone. False with the reason when it cannot be done.
bool platformPutInPlace(const std::string& from, const std::string& to, bool bNew,
                        std::string* lpReason);
