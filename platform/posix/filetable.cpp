// filetable.cpp - file handles.
#include "platform/posix/faults.h"
#include "platform/posix/handletable.h"
#include "platform/posix/openfile.h"

#include <mutex>
#include <unistd.h>

namespace {
std::mutex g_mutex;
HandleTable<std::shared_ptr<OpenFile>> g_files(HandleKind::File);
} // namespace

// Runs when the last shared_ptr goes, so createFile's failure paths close the descriptor just by
// returning; after a failed open fd is negative.
OpenFile::~OpenFile() {
    if (fd >= 0)
        close(fd);
}

HANDLE platformAddOpenFile(std::shared_ptr<OpenFile> file) {
    std::lock_guard<std::mutex> lock(g_mutex);
    bool bFull = false;
    // A test may have the growth find no memory, as it can in earnest.
    const bool bNoMemory = g_files.growsOnInsert() && platformFaultFires(PLATFORM_FAULT_TABLE);
    HANDLE h = bNoMemory ? nullptr : g_files.insert(std::move(file), &bFull);
    if (!h)
        SetLastError(bFull ? ERROR_TOO_MANY_OPEN_FILES : ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

std::shared_ptr<OpenFile> platformFindOpenFile(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::shared_ptr<OpenFile>* p = g_files.find(h);
    // Copied under the lock, because a later insert may move the slots; the copy keeps the file
    // open even if its handle is removed meanwhile.
    return p ? *p : nullptr;
}

std::shared_ptr<OpenFile> platformRemoveOpenFile(HANDLE h) {
    // Takes over the table's reference, so the descriptor stays open while another thread still
    // holds a copy; stays null when the handle is not live.
    std::shared_ptr<OpenFile> file;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_files.erase(h, &file);
    return file;
}
