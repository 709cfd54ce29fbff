// writetarget.cpp - where a write to a path lands, on Windows: the path as
// the system resolves it, unless a link must not be followed.
#include "platform/writetarget.h"

#include "platform/win32.h"
#include "platform/win32/security.h"

#include <algorithm>
#include <cctype>

namespace {

// The path the system opens for a name, without the "\\?\" prefix; empty
// when nothing of that name can be opened.
std::string finalPath(const std::string& path) {
    const HANDLE h =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    char szPath[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleA(h, szPath, sizeof szPath, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= sizeof szPath)
        return {};
    std::string resolved(szPath, n);
    if (resolved.rfind("\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + resolved.substr(8);
    if (resolved.rfind("\\\\?\\", 0) == 0)
        return resolved.substr(4);
    return resolved;
}

std::string fullPath(const std::string& path) {
    char szPath[MAX_PATH * 4];
    char* lpName = nullptr;
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof szPath, szPath, &lpName);
    return n == 0 || n >= sizeof szPath ? path : std::string(szPath, n);
}

bool samePathText(std::string a, std::string b) {
    auto fold = [](std::string& s) {
        for (char& c : s)
            c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (s.size() > 3 && s.back() == '\\')
            s.pop_back();
    };
    fold(a);
    fold(b);
    return a == b;
}

// The folder part and the name of a full path.
std::string folderOf(const std::string& full) {
    const size_t at = full.find_last_of("\\/");
    if (at == std::string::npos)
        return ".";
    return at == 2 && full[1] == ':' ? full.substr(0, 3) : full.substr(0, at);
}

std::string nameOf(const std::string& full) {
    const size_t at = full.find_last_of("\\/");
    return at == std::string::npos ? full : full.substr(at + 1);
}

bool isOwn(const winsec::Sid& owner, const std::vector<winsec::Sid>& own) {
    return std::any_of(own.begin(), own.end(),
                       [&](const winsec::Sid& s) { return winsec::sameSid(owner, s); });
}

} // namespace

WriteTarget platformWriteTarget(const std::string& path) {
    WriteTarget t;
    t.path = path;
    // Opening a pipe by name would take one of its instances.
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0)
        return t;
    const std::string resolved = finalPath(path);
    if (resolved.empty())
        return t; // nothing there yet, or a link to nothing: the name itself is replaced
    const std::string full = fullPath(path);
    const std::string folder = folderOf(full);
    const std::string folderResolved = finalPath(folder);
    const bool bLink =
        !folderResolved.empty() && !samePathText(resolved, folderResolved + "\\" + nameOf(full));
    const bool bShared = winsec::anyoneMayAdd(folder);
    if (bLink && bShared) {
        // Whose link it is cannot be seen here.
        t.refusal = WriteTarget::Refusal::ForeignLink;
        t.link = path;
        t.folder = folder;
        return t;
    }
    if (bLink)
        t.path = resolved;
    const DWORD dwAttrs = GetFileAttributesA(t.path.c_str());
    if (dwAttrs == INVALID_FILE_ATTRIBUTES || (dwAttrs & FILE_ATTRIBUTE_DIRECTORY))
        return t;
    const std::string fileFolder = folderOf(fullPath(t.path));
    if (!winsec::anyoneMayAdd(fileFolder))
        return t;
    const std::vector<winsec::Sid> own = winsec::ownSids();
    const winsec::Sid owner = winsec::ownerOf(t.path);
    if (!owner.empty() && !isOwn(owner, own) &&
        !winsec::sameSid(owner, winsec::ownerOf(fileFolder))) {
        t.refusal = WriteTarget::Refusal::ForeignFile;
        t.folder = fileFolder;
    }
    return t;
}
