// tempfiles.cpp - temporary files and the run's temporary folder.
#include "host/tempfiles.h"

#include "host/failure.h"
#include "platform/process.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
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

// The run's folder, made once; a folder that did not exist before, so that
// nobody else can have put a file or a link there.
const std::string& runFolder() {
    // Being static, the folder's TempFile is destroyed at normal program exit. fs::remove deletes
    // a folder only when it is empty, so the files in it have to be gone by then.
    static std::unique_ptr<TempFile> folder;
    if (folder)
        return folder->path();
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec)
        throw CommandError("cannot find the folder for temporary files: " + ec.message());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = base / ("sepatext-" + freshTag());
        // True only when this call made the folder. For a folder already there it returns false
        // without an error, and the loop goes on to another tag.
        if (fs::create_directory(p, ec)) {
            fs::permissions(p, fs::perms::owner_all, ec);
            folder = std::make_unique<TempFile>(p.string());
            return folder->path();
        }
        // Only a name already taken is worth another attempt; other errors would come back with
        // any tag.
        if (ec && ec != std::errc::file_exists)
            throw CommandError("cannot make a temporary folder in " + base.string() + ": " +
                               ec.message());
    }
    throw CommandError("cannot make a temporary folder in " + base.string());
}

} // namespace

// The path is registered for removal on an interrupt before anything need exist there. path_ is
// declared ahead of nSlot_, so it is already set when the slot is requested.
TempFile::TempFile(std::string path)
    : path_(std::move(path)), nSlot_(platformRemoveOnInterrupt(path_.c_str())) {}

// The slot changes hands without being registered again. The source is cleared explicitly because
// a moved-from string has no guaranteed content, and an empty path_ is what makes its destructor
// do nothing.
TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), nSlot_(other.nSlot_) {
    other.path_.clear();
    other.nSlot_ = -1;
}

TempFile::~TempFile() {
    remove();
}

void TempFile::release() {
    platformKeepOnInterrupt(nSlot_);
    nSlot_ = -1;
    path_.clear();
}

std::string TempFile::remove() {
    if (path_.empty())
        return {};
    std::error_code ec;
    // A copy, since release() clears path_ and the note still needs the name.
    const std::string path = path_;
    // A file that was never created or is already gone counts as removed. release() follows either
    // way, so a failed removal is not tried again by the destructor.
    const bool bGone = isFree(path) || fs::remove(path, ec);
    release();
    return bGone ? std::string() : "; the temporary file " + path + " could not be removed";
}

// Only the name is chosen here; the caller creates the file. The returned object removes whatever
// stands at that path when it is destroyed.
TempFile newTempFile(const std::string& suffix) {
    const fs::path folder(runFolder());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path p = folder / (freshTag() + suffix);
        if (isFree(p))
            return TempFile(p.string());
    }
    throw CommandError("no free name for a temporary file in " + folder.string());
}

TempFile newTempBeside(const std::string& path, size_t nMaxPath) {
    const std::string name = fs::path(path).filename().string();
    if (name.empty() || name == "." || name == "..")
        throw CommandError("cannot write " + path + ": it names a folder, not a file");
    // Cutting the name off the string keeps the folder part as typed: "out/a.csv" gives "out/" and
    // a name such as "out/.a.csv.1a2b3c4d.tmp".
    const std::string folder = path.substr(0, path.size() - name.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string t = folder + "." + name + "." + freshTag() + ".tmp";
        // The temporary name is 14 bytes longer than path (two dots, eight digits, ".tmp"), so
        // with a limit of 100 the message gives 86 as the longest path.
        if (nMaxPath > 0 && t.size() > nMaxPath)
            throw CommandError("cannot write " + path + ": its path is longer than " +
                               std::to_string(nMaxPath - (t.size() - path.size())) +
                               " bytes, too long for the engine's file beside it");
        if (isFree(t))
            return TempFile(t);
    }
    throw CommandError("cannot write " + path + ": no free name for a temporary file beside it");
}
