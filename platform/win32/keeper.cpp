// keeper.cpp - the run's keeper on Windows.
#include "platform/win32/keeper.h"

#include "platform/win32.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace keeper {

namespace {

// Two processes share this code, joined by a pipe. The program's side sends a line for a path to
// remove, for one to keep after all, and for the start and end of a copy; the first line sent
// starts a second process of the same executable, where run() records what it reads. The end of
// the pipe, not a message, tells run() that the program is over. It then finishes a copy still
// pending and removes the paths still recorded.
HANDLE hToKeeper = nullptr;
// Set before the first attempt, so a failed start is not repeated; after a failed write it also
// keeps a second keeper from starting, and later lines are dropped.
bool bTried = false;

std::string programPath() {
    char szPath[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    return n == 0 || n >= sizeof szPath ? std::string() : std::string(szPath, n);
}

// Starts the keeper on first use; false when there is none.
bool started() {
    if (bTried)
        return hToKeeper != nullptr;
    bTried = true;
    const std::string self = programPath();
    if (self.empty())
        return false;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!CreatePipe(&hRead, &hWrite, &sa, 0))
        return false;
    // Only the read end may be inherited. If the keeper held a copy of the write end, its own
    // ReadFile would wait for ever after the program ended.
    SetHandleInformation(hWrite, HANDLE_FLAG_INHERIT, 0);
    // The keeper inherits the pipe alone: a standard stream it held would
    // keep the program's reader waiting for its end.
    for (DWORD dwStd : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(dwStd), HANDLE_FLAG_INHERIT, 0);
    std::string cmd = "\"" + self + "\" " + kArgument + " " + std::to_string(GetCurrentProcessId());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = hRead;
    PROCESS_INFORMATION pi{};
    // Detached: no console event of the program's reaches it.
    const BOOL bStarted =
        CreateProcessA(self.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                       DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi);
    // With this copy closed, the program holds no read end itself, so its writes fail once the
    // keeper is gone.
    CloseHandle(hRead);
    if (!bStarted) {
        CloseHandle(hWrite);
        return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    hToKeeper = hWrite;
    return true;
}

void tell(const std::string& line) {
    // A path the line cannot carry is not handed over.
    if (line.find('\n') != line.size() - 1 || !started())
        return;
    DWORD dwWritten = 0;
    if (!WriteFile(hToKeeper, line.data(), static_cast<DWORD>(line.size()), &dwWritten, nullptr)) {
        CloseHandle(hToKeeper);
        hToKeeper = nullptr;
    }
}

bool hasTab(const std::string& s) {
    return s.find('\t') != std::string::npos;
}

// Removes a file the program held open until it ended; its handles go a
// moment after its end.
void removeFile(const std::string& path) {
    // Fifty tries 100 ms apart give about five seconds; a file still held then stays.
    for (int i = 0; i < 50; ++i) {
        if (DeleteFileA(path.c_str()))
            return;
        const DWORD dwErr = GetLastError();
        if (dwErr == ERROR_FILE_NOT_FOUND || dwErr == ERROR_PATH_NOT_FOUND)
            return;
        Sleep(100);
    }
}

// Gives `to` the whole content of `from`, under the lock a writer takes.
bool copyWhole(const std::string& from, const std::string& to) {
    // The source is opened first, so when it is already gone the target is not touched.
    const HANDLE hFrom = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFrom == INVALID_HANDLE_VALUE)
        return false;
    const HANDLE hTo = CreateFileA(to.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool bOk = hTo != INVALID_HANDLE_VALUE;
    OVERLAPPED ov{};
    bOk = bOk && LockFileEx(hTo, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &ov);
    std::vector<char> buf(1 << 16);
    for (;;) {
        DWORD dwGot = 0;
        if (!bOk || !ReadFile(hFrom, buf.data(), static_cast<DWORD>(buf.size()), &dwGot, nullptr)) {
            bOk = false;
            break;
        }
        if (dwGot == 0)
            break;
        DWORD dwPut = 0;
        bOk = WriteFile(hTo, buf.data(), dwGot, &dwPut, nullptr) && dwPut == dwGot;
    }
    // Cuts off the rest of longer old content: 10 bytes copied over 25 leave 10.
    bOk = bOk && SetEndOfFile(hTo) && FlushFileBuffers(hTo);
    if (hTo != INVALID_HANDLE_VALUE)
        CloseHandle(hTo);
    CloseHandle(hFrom);
    return bOk;
}

// Empty fields are kept, so the count tells a whole copy line: F, from, to and folder give 4.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    for (;;) {
        const size_t tab = line.find('\t', i);
        out.push_back(line.substr(i, tab == std::string::npos ? std::string::npos : tab - i));
        if (tab == std::string::npos)
            return out;
        i = tab + 1;
    }
}

} // namespace

void remember(int nSlot, const char* lpszPath) {
    if (nSlot >= 0 && !hasTab(lpszPath))
        tell("+" + std::to_string(nSlot) + "\t" + lpszPath + "\n");
}

void forget(int nSlot) {
    if (nSlot >= 0)
        tell("-" + std::to_string(nSlot) + "\n");
}

void copying(const std::string& from, const std::string& to, const std::string& folder) {
    if (!hasTab(from) && !hasTab(to) && !hasTab(folder))
        tell("F\t" + from + "\t" + to + "\t" + folder + "\n");
}

// replaceContent calls this after a failed copy too, so the keeper does not try that one again.
void copied() {
    tell("D\n");
}

int run(int argc, char** argv) {
    const DWORD dwParent = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    // Opened early, the handle goes on naming this process after it ends.
    const HANDLE hParent = dwParent ? OpenProcess(SYNCHRONIZE, FALSE, dwParent) : nullptr;
    const HANDLE hIn = GetStdHandle(STD_INPUT_HANDLE);
    std::map<int, std::string> paths;
    std::vector<std::string> pending; // from, to, folder of an unfinished copy
    std::string text;
    char buf[4096];
    DWORD dwGot = 0;
    while (ReadFile(hIn, buf, sizeof buf, &dwGot, nullptr) && dwGot > 0) {
        // A read can end inside a line; the piece stays in text until its line feed arrives, and
        // one still without it at the end is ignored.
        text.append(buf, dwGot);
        size_t nl;
        while ((nl = text.find('\n')) != std::string::npos) {
            const std::string line = text.substr(0, nl);
            text.erase(0, nl + 1);
            if (line.empty())
                continue;
            if (line[0] == '+') {
                const size_t tab = line.find('\t');
                // For +3, a tab and a path, atoi stops at the tab and gives 3; a slot used again
                // replaces its path.
                if (tab != std::string::npos)
                    paths[std::atoi(line.c_str() + 1)] = line.substr(tab + 1);
            } else if (line[0] == '-') {
                paths.erase(std::atoi(line.c_str() + 1));
            } else if (line[0] == 'F') {
                const std::vector<std::string> f = fields(line);
                if (f.size() == 4)
                    pending.assign(f.begin() + 1, f.end());
            } else if (line[0] == 'D') {
                pending.clear();
            }
        }
    }
    // The program has ended, or is ending: once it is gone its files are
    // no longer held.
    if (hParent) {
        WaitForSingleObject(hParent, 30000);
        CloseHandle(hParent);
    }
    // This runs before the removals below, which would delete the source if it is recorded too.
    if (pending.size() == 3 && copyWhole(pending[0], pending[1])) {
        removeFile(pending[0]);
        RemoveDirectoryA(pending[2].c_str());
    }
    // A missing path answers with all bits set, the folder bit among them, and is skipped.
    for (const auto& [nSlot, path] : paths)
        if (!(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY))
            removeFile(path);
    // Folders come last because RemoveDirectoryA takes only empty ones.
    for (const auto& [nSlot, path] : paths)
        RemoveDirectoryA(path.c_str());
    return 0;
}

} // namespace keeper
