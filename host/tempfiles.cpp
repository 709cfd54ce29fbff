// tempfiles.cpp - temporary files and the run's temporary folder.
#include "host/tempfiles.h"

#include "host/failure.h"
#include "host/output.h"
#include "platform/existingfile.h"
#include "platform/newfiles.h"
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Eight hex digits that differ from run to run and call to call.
std::string freshTag() {
    // The clock makes runs differ, and the address of the variable adds to that where the system
    // varies its memory layout.
    static uint64_t state =
        static_cast<uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<uintptr_t>(&state);
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    char sz[16];
    // The upper 32 bits always fit eight digits, whether long has 32 or 64 bits. Tags can still
    // repeat in principle, so the callers check each name and try again.
    std::snprintf(sz, sizeof sz, "%08lx", static_cast<unsigned long>(z >> 32));
    return sz;
}

// Nothing of that name, not even a dangling link. A name that cannot be
// looked at counts as free: creating the file then says why it fails.
bool isFree(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    return ec || st.type() == fs::file_type::not_found;
}

// The name of the file inside a private folder beside OUT.
constexpr const char* kResultName = "result";

// The run's folder, made once; a folder that did not exist before and that
// the user alone may enter, so that nobody else can have put a file or a
// link there.
const std::string& runFolder() {
    static std::unique_ptr<TempFile> folder;
    if (folder)
        return folder->path();
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec)
        throw CommandError("cannot find the folder for temporary files: " + ec.message());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = base / ("sepatext-" + freshTag());
        // Made and named for removal together, should the command be stopped.
        const InterruptsHeld held;
        if (platformMakePrivateFolder(p.string())) {
            folder = std::make_unique<TempFile>(p.string());
            return folder->path();
        }
        if (errno != EEXIST)
            throw CommandError("cannot make a temporary folder in " + printableName(base.string()) +
                               ": " + std::strerror(errno));
    }
    throw CommandError("cannot make a temporary folder in " + printableName(base.string()));
}

} // namespace

TempFile::TempFile(std::string path, std::string folder)
    : path_(std::move(path)), folder_(std::move(folder)),
      nSlot_(platformRemoveOnInterrupt(path_.c_str())),
      nFolderSlot_(folder_.empty() ? -1 : platformRemoveOnInterrupt(folder_.c_str())) {}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), folder_(std::move(other.folder_)), nSlot_(other.nSlot_),
      nFolderSlot_(other.nFolderSlot_) {
    other.path_.clear();
    other.folder_.clear();
    other.nSlot_ = -1;
    other.nFolderSlot_ = -1;
}

TempFile::~TempFile() {
    remove();
}

void TempFile::release() {
    platformKeepOnInterrupt(nSlot_);
    platformKeepOnInterrupt(nFolderSlot_);
    nSlot_ = nFolderSlot_ = -1;
    path_.clear();
    folder_.clear();
}

void TempFile::renamedAway() {
    platformKeepOnInterrupt(nSlot_);
    nSlot_ = -1;
    path_.clear();
    remove();
}

std::string TempFile::remove() {
    if (path_.empty() && folder_.empty())
        return {};
    std::error_code ec;
    const std::string path = path_;
    const std::string folder = folder_;
    const bool bGone = path.empty() || isFree(path) || fs::remove(path, ec);
    const bool bFolderGone = folder.empty() || isFree(folder) || fs::remove(folder, ec);
    release();
    if (!bGone)
        return "; the temporary file " + printableName(path) + " could not be removed";
    return bFolderGone
               ? std::string()
               : "; the temporary folder " + printableName(folder) + " could not be removed";
}

TempFile newTempFile(const std::string& suffix) {
    const fs::path folder(runFolder());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = folder / (freshTag() + suffix);
        if (isFree(p))
            return TempFile(p.string());
    }
    throw CommandError("no free name for a temporary file in " + printableName(folder.string()));
}

TempFile newTempBeside(const std::string& path, size_t nMaxPath) {
    const std::string name = fs::path(path).filename().string();
    const std::string shown = printableName(path);
    if (name.empty() || name == "." || name == "..")
        throw CommandError("cannot write " + shown + ": it names a folder, not a file");
    const std::string parent = path.substr(0, path.size() - name.size());
    const char sep = fs::path::preferred_separator == '\\' ? '\\' : '/';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = parent + "." + name + "." + freshTag() + ".tmp";
        const std::string file = folder + sep + kResultName;
        if (nMaxPath > 0 && file.size() > nMaxPath)
            throw CommandError("cannot write " + shown + ": its path is longer than " +
                               std::to_string(nMaxPath - (file.size() - path.size())) +
                               " bytes, too long for the engine's file beside it");
        // Made and named for removal together, should the command be stopped.
        const InterruptsHeld held;
        if (platformMakePrivateFolder(folder))
            return TempFile(file, folder);
        if (errno != EEXIST)
            throw CommandError("cannot create " + shown + ": " + std::strerror(errno));
    }
    throw CommandError("cannot write " + shown + ": no free name for a temporary file beside it");
}

std::FILE* openFileToWrite(const std::string& path) {
    if (platformPathKind(path) == PathKind::Stream)
        return platformOpenStream(path);
    return platformCreateNewFile(path);
}
