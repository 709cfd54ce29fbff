// process.cpp - services of the running program, on Windows.
#include "platform/process.h"
#include "platform/stopslots.h"
#include "platform/win32.h"
#include "platform/win32/keeper.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

HANDLE handleOf(StdStream stream) {
    switch (stream) {
    case StdStream::Input:
        return GetStdHandle(STD_INPUT_HANDLE);
    case StdStream::Output:
        return GetStdHandle(STD_OUTPUT_HANDLE);
    default:
        return GetStdHandle(STD_ERROR_HANDLE);
    }
}

bool isConsole(HANDLE h) {
    DWORD dwMode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &dwMode) != 0;
}

bool isClosedPipe(DWORD dwErr) {
    return dwErr == ERROR_BROKEN_PIPE || dwErr == ERROR_NO_DATA ||
           dwErr == ERROR_PIPE_NOT_CONNECTED;
}

WriteStatus writeBytes(HANDLE h, const char* lpData, size_t n) {
    while (n > 0) {
        const DWORD dwChunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
        DWORD dwWritten = 0;
        if (!WriteFile(h, lpData, dwChunk, &dwWritten, nullptr))
            return isClosedPipe(GetLastError()) ? WriteStatus::Closed : WriteStatus::Failed;
        lpData += dwWritten;
        n -= dwWritten;
    }
    return WriteStatus::Written;
}

// UTF-8 text on a console, as UTF-16 through the console's own interface,
// so that it shows whatever code page the console has.
WriteStatus writeConsoleText(HANDLE h, const char* lpData, size_t n) {
    constexpr size_t kPiece = 1 << 15;
    std::vector<WCHAR> wide;
    while (n > 0) {
        // A piece ends before a byte that continues a character.
        size_t nPiece = n < kPiece ? n : kPiece;
        while (nPiece < n && nPiece > 0 &&
               (static_cast<unsigned char>(lpData[nPiece]) & 0xC0) == 0x80)
            --nPiece;
        if (nPiece == 0)
            nPiece = n < kPiece ? n : kPiece;
        const int nWide =
            MultiByteToWideChar(CP_UTF8, 0, lpData, static_cast<int>(nPiece), nullptr, 0);
        if (nWide <= 0)
            return writeBytes(h, lpData, n);
        wide.resize(static_cast<size_t>(nWide));
        MultiByteToWideChar(CP_UTF8, 0, lpData, static_cast<int>(nPiece), wide.data(), nWide);
        const WCHAR* lpw = wide.data();
        DWORD dwLeft = static_cast<DWORD>(nWide);
        while (dwLeft > 0) {
            DWORD dwWritten = 0;
            if (!WriteConsoleW(h, lpw, dwLeft, &dwWritten, nullptr) || dwWritten == 0)
                return WriteStatus::Failed;
            lpw += dwWritten;
            dwLeft -= dwWritten;
        }
        lpData += nPiece;
        n -= nPiece;
    }
    return WriteStatus::Written;
}

std::atomic<bool> bStopRequested{false};
HANDLE hStopEvent = nullptr; // set with bStopRequested

BOOL WINAPI onConsoleEvent(DWORD dwEvent) {
    bStopRequested = true;
    if (hStopEvent)
        SetEvent(hStopEvent);
    if (dwEvent == CTRL_C_EVENT || dwEvent == CTRL_BREAK_EVENT)
        return TRUE; // the program goes on and winds down by itself
    // The console is closing or the session ends: the process is ended
    // when this handler returns, so the program gets a few seconds to wind
    // down, and what it has not removed by then is removed here when it is
    // no longer open.
    Sleep(4000);
    stopslots::removeAll([](const char* p) { DeleteFileA(p); },
                         [](const char* p) { RemoveDirectoryA(p); });
    return TRUE;
}

// Standard input is read by a thread of its own, so that a request to stop
// ends a wait for input that may never come (a read of a pipe cannot be
// given up from another thread).
class StdinReader {
  public:
    long read(char* lpData, size_t n) {
        if (!start())
            return -1;
        if (!bPending_) {
            dwAsk_ = n < sizeof abBuf_ ? static_cast<DWORD>(n) : sizeof abBuf_;
            bPending_ = true;
            SetEvent(hWant_);
        }
        HANDLE ah[2] = {hDone_, hStopEvent};
        const DWORD dwWait = WaitForMultipleObjects(hStopEvent ? 2 : 1, ah, FALSE, INFINITE);
        if (dwWait != WAIT_OBJECT_0)
            return -1; // asked to stop; the read stays with the thread
        bPending_ = false;
        if (!bOk_)
            return isClosedPipe(dwErr_) ? 0 : -1;
        std::copy(abBuf_, abBuf_ + dwGot_, lpData);
        return static_cast<long>(dwGot_);
    }

  private:
    bool start() {
        if (hThread_)
            return true;
        hWant_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        hDone_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (hWant_ && hDone_)
            hThread_ = CreateThread(nullptr, 0, &StdinReader::loop, this, 0, nullptr);
        return hThread_ != nullptr;
    }
    static DWORD WINAPI loop(LPVOID lpSelf) {
        auto& self = *static_cast<StdinReader*>(lpSelf);
        for (;;) {
            WaitForSingleObject(self.hWant_, INFINITE);
            self.dwGot_ = 0;
            self.bOk_ = ReadFile(GetStdHandle(STD_INPUT_HANDLE), self.abBuf_, self.dwAsk_,
                                 &self.dwGot_, nullptr) != 0;
            self.dwErr_ = self.bOk_ ? 0 : GetLastError();
            SetEvent(self.hDone_);
        }
    }

    HANDLE hThread_ = nullptr;
    HANDLE hWant_ = nullptr;
    HANDLE hDone_ = nullptr;
    bool bPending_ = false;
    DWORD dwAsk_ = 0;
    DWORD dwGot_ = 0;
    BOOL bOk_ = FALSE;
    DWORD dwErr_ = 0;
    char abBuf_[1 << 16];
};

} // namespace

std::string platformProgramPath() {
    char szPath[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    if (n == 0 || n >= sizeof szPath)
        return std::string();
    return std::string(szPath, n);
}

std::string platformArgumentAsUtf8(const std::string& arg) {
    const int nIn = static_cast<int>(arg.size());
    const int nWide = MultiByteToWideChar(CP_ACP, 0, arg.data(), nIn, nullptr, 0);
    if (nWide <= 0)
        return arg;
    std::vector<WCHAR> wide(static_cast<size_t>(nWide));
    MultiByteToWideChar(CP_ACP, 0, arg.data(), nIn, wide.data(), nWide);
    const int nOut =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), nWide, nullptr, 0, nullptr, nullptr);
    if (nOut <= 0)
        return arg;
    std::string out(static_cast<size_t>(nOut), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), nWide, out.data(), nOut, nullptr, nullptr);
    return out;
}

bool platformIsTerminal(StdStream stream) {
    return isConsole(handleOf(stream));
}

bool platformTerminalSize(int* lpnColumns, int* lpnRows) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(handleOf(StdStream::Output), &info))
        return false;
    const int nColumns = info.srWindow.Right - info.srWindow.Left + 1;
    if (nColumns <= 0)
        return false;
    *lpnColumns = nColumns;
    *lpnRows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return true;
}

WriteStatus platformWrite(StdStream stream, const char* lpData, size_t n, bool bUtf8) {
    const HANDLE h = handleOf(stream);
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return WriteStatus::Failed;
    if (bUtf8 && isConsole(h))
        return writeConsoleText(h, lpData, n);
    return writeBytes(h, lpData, n);
}

long platformReadStdin(char* lpData, size_t n) {
    static StdinReader reader;
    if (bStopRequested)
        return -1;
    return reader.read(lpData, n);
}

void platformCatchInterrupts() {
    hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool platformInterrupted() {
    return bStopRequested;
}

int platformRemoveOnInterrupt(const char* lpszPath) {
    const int nSlot = stopslots::take(lpszPath);
    keeper::remember(nSlot, lpszPath);
    return nSlot;
}

void platformKeepOnInterrupt(int nSlot) {
    keeper::forget(nSlot);
    stopslots::release(nSlot);
}

// The console's requests are only noted: none has to wait.
InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;

PathKind platformPathKind(const std::string& path) {
    // Opening a pipe by name would take one of its instances.
    if (path.rfind("\\\\.\\pipe\\", 0) == 0 || path.rfind("//./pipe/", 0) == 0)
        return PathKind::Stream;
    const HANDLE h =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A path that cannot be opened is taken as free: writing to it then
    // says why it fails.
    if (h == INVALID_HANDLE_VALUE)
        return PathKind::Missing;
    PathKind kind = PathKind::Other;
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(h, &info))
            kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory
                                                                      : PathKind::Regular;
        break;
    }
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE:
        kind = PathKind::Stream;
        break;
    default:
        break;
    }
    CloseHandle(h);
    return kind;
}

unsigned platformHardLinks(const std::string& path) {
    const HANDLE h =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const bool bGot = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return bGot ? static_cast<unsigned>(info.nNumberOfLinks) : 0;
}

bool platformRunHelper(int argc, char** argv, int* lpnStatus) {
    if (argc < 2 || std::string(argv[1]) != keeper::kArgument)
        return false;
    *lpnStatus = keeper::run(argc, argv);
    return true;
}
