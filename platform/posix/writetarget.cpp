// writetarget.cpp - where a write to a path lands, on Linux: the path is
// walked a name at a time, each symbolic link checked as the kernel's
// protected_symlinks does and then replaced by what it names.
#include "platform/writetarget.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The kernel gives up after as many links in one lookup.
constexpr int kMaxLinks = 40;

// A folder everyone may write to and only owners may remove from.
bool isSharedFolder(const struct stat& st) {
    return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
}

void splitInto(const std::string& path, std::deque<std::string>* lpParts, bool bFront) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        const size_t j = path.find('/', i);
        const size_t end = j == std::string::npos ? path.size() : j;
        if (end > i)
            parts.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    if (bFront)
        lpParts->insert(lpParts->begin(), parts.begin(), parts.end());
    else
        lpParts->insert(lpParts->end(), parts.begin(), parts.end());
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder part of a path walked so far, without links ("" is the
// current folder).
std::string folderOf(const std::string& walked) {
    return walked.empty() ? "." : walked;
}

std::string parentOf(const std::string& walked) {
    if (walked.empty() || walked == ".." ||
        (walked.size() > 3 && walked.compare(walked.size() - 3, 3, "/..") == 0))
        return join(walked, "..");
    const size_t slash = walked.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : walked.substr(0, slash);
}

std::string readLink(const std::string& path) {
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

} // namespace

WriteTarget platformWriteTarget(const std::string& path) {
    WriteTarget t;
    t.path = path;
    std::deque<std::string> todo;
    splitInto(path, &todo, false);
    std::string walked = !path.empty() && path[0] == '/' ? "/" : "";
    int nLinks = 0;
    bool bLastFromLink = false; // the last name came from a link's text
    std::string lastLink;
    while (!todo.empty()) {
        const std::string name = todo.front();
        todo.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            walked = parentOf(walked);
            continue;
        }
        const std::string next = join(walked, name);
        struct stat st {};
        if (lstat(next.c_str(), &st) != 0) {
            // Nothing of that name (or it cannot be looked at): the rest is
            // taken as it stands, and writing there says what is wrong.
            walked = next;
            while (!todo.empty()) {
                walked = join(walked, todo.front());
                todo.pop_front();
                bLastFromLink = false;
            }
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            walked = next;
            if (todo.empty())
                bLastFromLink = false;
            continue;
        }
        if (++nLinks > kMaxLinks) {
            t.refusal = WriteTarget::Refusal::LinkLoop;
            t.link = next;
            return t;
        }
        struct stat folder {};
        if (stat(folderOf(walked).c_str(), &folder) == 0 && isSharedFolder(folder) &&
            st.st_uid != geteuid() && st.st_uid != folder.st_uid) {
            t.refusal = WriteTarget::Refusal::ForeignLink;
            t.link = next;
            t.folder = folderOf(walked);
            return t;
        }
        const std::string text = readLink(next);
        if (text.empty()) {
            walked = next;
            continue;
        }
        if (todo.empty()) {
            bLastFromLink = true;
            lastLink = next;
        }
        if (text[0] == '/')
            walked.assign(1, '/');
        splitInto(text, &todo, true);
    }
    if (nLinks > 0)
        t.path = walked.empty() ? "." : walked;
    struct stat st {};
    if (lstat(t.path.c_str(), &st) != 0) {
        if (bLastFromLink && errno == ENOENT) {
            t.refusal = WriteTarget::Refusal::DanglingLink;
            t.link = lastLink;
        }
        return t;
    }
    // Another user's file in a shared folder is not opened for writing,
    // unless it belongs to the folder's owner.
    struct stat folder {};
    const std::string folderPath = folderOf(parentOf(walked));
    if (S_ISREG(st.st_mode) && st.st_uid != geteuid() && stat(folderPath.c_str(), &folder) == 0 &&
        isSharedFolder(folder) && st.st_uid != folder.st_uid) {
        t.refusal = WriteTarget::Refusal::ForeignFile;
        t.folder = folderPath;
    }
    return t;
}
