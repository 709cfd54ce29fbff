// memfiles.cpp - files kept in memory instead of on disk.
#include "platform/posix/memfiles.h"

#include "platform/testhooks.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

namespace {

// Files live in a process-wide map from name to a shared MemFile, and opening, deleting or
// replacing one goes through that map under the store's lock. Reads, writes and size queries take
// the MemFile itself and only its own lock, so transfers on different files do not wait for each
// other. Where both locks are needed, the store's is taken first and the file's second; new code
// must keep that order to avoid deadlock. The map owns just one reference, so a file outlives its
// name while others hold it.
struct Store {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<MemFile>> byName;
    ino_t uNextIno = 1;
};

// Built on first use and never destroyed: open files may outlive the
// statics of this file.
Store& store() {
    static Store* const p = new Store;
    return *p;
}

std::atomic<bool> g_bOn{false};
std::atomic<uint64_t> g_uWriteStamps{0};

// The file of that name, made when bCreate; null otherwise. The store's
// lock is held.
std::shared_ptr<MemFile> find(Store& s, const char* lpszName, bool bCreate) {
    auto it = s.byName.find(lpszName);
    if (it != s.byName.end())
        return it->second;
    if (!bCreate)
        return nullptr;
    auto file = std::make_shared<MemFile>();
    // The number counts on even when the store is emptied, so a new file never shares an id, and
    // thus share modes, with an older one still open.
    file->id = FileId{static_cast<dev_t>(-1), s.uNextIno++};
    s.byName.emplace(lpszName, file);
    return file;
}

} // namespace

uint64_t platformNextMemoryWriteStamp() {
    // Adding 1 makes the first stamp 1, leaving 0 for a file never written. Relaxed order is
    // enough because only distinct values matter; the bytes have their own lock.
    return g_uWriteStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool platformMemoryFilesOn() {
    return g_bOn.load(std::memory_order_relaxed);
}

std::shared_ptr<MemFile> platformOpenMemoryFile(const char* lpszName, DWORD dwDisposition,
                                                bool* lpbExisted, DWORD* lpdwError) {
    Store& s = store();
    // Held from lookup to creation, so of two CREATE_NEW calls for one name only one can succeed.
    std::lock_guard<std::mutex> lock(s.mutex);
    try {
        std::shared_ptr<MemFile> file = find(s, lpszName, false);
        *lpbExisted = file != nullptr;
        if (!file) {
            if (dwDisposition == OPEN_EXISTING || dwDisposition == TRUNCATE_EXISTING) {
                *lpdwError = ERROR_FILE_NOT_FOUND;
                return nullptr;
            }
            return find(s, lpszName, true);
        }
        if (dwDisposition == CREATE_NEW) {
            *lpdwError = ERROR_FILE_EXISTS;
            return nullptr;
        }
        return file;
    } catch (...) {
        *lpdwError = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
}

DWORD platformDeleteMemoryFile(const char* lpszName) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.byName.find(lpszName);
    if (it == s.byName.end())
        return ERROR_FILE_NOT_FOUND;
    const DWORD dwShare = platformCheckDeleteSharing(it->second->id, nullptr);
    if (dwShare != ERROR_SUCCESS)
        return dwShare;
    // Only the name goes: holders of the MemFile keep its bytes, and a later file of this name is
    // a new object.
    s.byName.erase(it);
    return ERROR_SUCCESS;
}

ssize_t platformMemoryRead(MemFile& file, unsigned char* p, size_t n, int64_t pos) {
    std::lock_guard<std::mutex> lock(file.mutex);
    const auto size = static_cast<int64_t>(file.bytes.size());
    if (pos >= size)
        return 0;
    // At most what lies before the end: with 10 bytes, a read of 5 at position 8 gives 2.
    const size_t take = static_cast<size_t>(size - pos) < n ? static_cast<size_t>(size - pos) : n;
    std::memcpy(p, file.bytes.data() + pos, take);
    return static_cast<ssize_t>(take);
}

ssize_t platformMemoryWrite(MemFile& file, const unsigned char* p, size_t n, int64_t pos) {
    std::lock_guard<std::mutex> lock(file.mutex);
    const auto end = static_cast<uint64_t>(pos) + n;
    try {
        // A write past the end fills the gap with zeros: 3 bytes at position 10 of a 4-byte file
        // make it 13 long, with 4 to 9 zero.
        if (end > file.bytes.size())
            file.bytes.resize(static_cast<size_t>(end));
    } catch (...) {
        // Running out of memory is reported as a full disk would be.
        errno = ENOSPC;
        return -1;
    }
    std::memcpy(file.bytes.data() + pos, p, n);
    file.uWriteStamp = platformNextMemoryWriteStamp();
    return static_cast<ssize_t>(n);
}

int64_t platformMemorySize(MemFile& file) {
    std::lock_guard<std::mutex> lock(file.mutex);
    return static_cast<int64_t>(file.bytes.size());
}

extern "C" {

bool platformTestServeFilesFromMemory(bool bOn) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Switching either way starts with no names.
    s.byName.clear();
    g_bOn.store(bOn, std::memory_order_relaxed);
    return true;
}

bool platformTestSetMemoryFile(const char* lpszName, const void* lpBytes, size_t uSize) {
    if (!platformMemoryFilesOn() || !lpszName)
        return false;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    try {
        std::shared_ptr<MemFile> file = find(s, lpszName, true);
        std::lock_guard<std::mutex> bytesLock(file->mutex);
        const auto* p = static_cast<const unsigned char*>(lpBytes);
        // The bytes change in place, so handles already open on the file see them.
        file->bytes.assign(p, p + uSize);
        file->uWriteStamp = platformNextMemoryWriteStamp();
        return true;
    } catch (...) {
        return false;
    }
}

int64_t platformTestGetMemoryFile(const char* lpszName, void* lpOut, size_t uCapacity) {
    if (!platformMemoryFilesOn() || !lpszName)
        return -1;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const std::shared_ptr<MemFile> file = find(s, lpszName, false);
    if (!file)
        return -1;
    std::lock_guard<std::mutex> bytesLock(file->mutex);
    const size_t n = file->bytes.size() < uCapacity ? file->bytes.size() : uCapacity;
    if (n)
        std::memcpy(lpOut, file->bytes.data(), n);
    // The full size, even when less was copied: 100 for a 100-byte file and a capacity of 16. A
    // capacity of 0 just asks the size.
    return static_cast<int64_t>(file->bytes.size());
}
}
