// process.cpp - services of the running program, on Linux.
#include "platform/process.h"
#include "platform/stopslots.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

int fdOf(StdStream stream) {
    return static_cast<int>(stream);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes what the slots name and ends the program by the signal.
void stopBy(int nSignal) {
    stopslots::removeAll([](const char* p) { unlink(p); }, [](const char* p) { rmdir(p); });
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

// The holds that live (InterruptsHeld), and a signal that came meanwhile.
// Lock-free atomics, so that the handler may use them.
std::atomic<int> g_nHolds{0};
std::atomic<int> g_nPending{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int nSignal) {
    const int nSavedErrno = errno;
    if (g_nHolds.load() > 0) {
        g_nPending.store(nSignal);
        // The last hold may have ended meanwhile (on another thread) and
        // found nothing pending: whoever takes the signal acts on it.
        if (g_nHolds.load() > 0 || g_nPending.exchange(0) == 0) {
            errno = nSavedErrno;
            return;
        }
    }
    errno = nSavedErrno;
    stopBy(nSignal);
}

} // namespace

std::string platformProgramPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string platformArgumentAsUtf8(const std::string& arg) {
    return arg;
}

bool platformIsTerminal(StdStream stream) {
    return isatty(fdOf(stream)) == 1;
}

bool platformTerminalSize(int* lpnColumns, int* lpnRows) {
    winsize ws{};
    if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0)
        return false;
    *lpnColumns = ws.ws_col;
    *lpnRows = ws.ws_row;
    return true;
}

WriteStatus platformWrite(StdStream stream, const char* lpData, size_t n, bool) {
    const int fd = fdOf(stream);
    while (n > 0) {
        const ssize_t w = write(fd, lpData, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno == EPIPE ? WriteStatus::Closed : WriteStatus::Failed;
        }
        lpData += w;
        n -= static_cast<size_t>(w);
    }
    return WriteStatus::Written;
}

long platformReadStdin(char* lpData, size_t n) {
    for (;;) {
        const ssize_t r = read(STDIN_FILENO, lpData, n);
        if (r >= 0 || errno != EINTR)
            return static_cast<long>(r);
    }
}

void platformCatchInterrupts() {
    // A write to a closed pipe fails with EPIPE instead of ending the
    // program, so that it can clean up and stop in order.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals)
        sigaddset(&sa.sa_mask, s);
    for (int s : kSignals) {
        struct sigaction old {};
        // A signal the caller chose to ignore stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &sa, nullptr);
    }
}

bool platformInterrupted() {
    return false;
}

int platformRemoveOnInterrupt(const char* lpszPath) {
    return stopslots::take(lpszPath);
}

void platformKeepOnInterrupt(int nSlot) {
    stopslots::release(nSlot);
}

InterruptsHeld::InterruptsHeld() {
    g_nHolds.fetch_add(1);
}

InterruptsHeld::~InterruptsHeld() {
    if (g_nHolds.fetch_sub(1) == 1) {
        if (const int nSignal = g_nPending.exchange(0))
            stopBy(nSignal);
    }
}

PathKind platformPathKind(const std::string& path) {
    struct stat st {};
    // A path that cannot be looked at (too long, a folder that cannot be
    // searched) is taken as free: writing to it then says why it fails.
    if (stat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISDIR(st.st_mode))
        return PathKind::Directory;
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode))
        return PathKind::Stream;
    return PathKind::Other;
}

unsigned platformHardLinks(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_nlink) : 0;
}

bool platformRunHelper(int, char**, int*) {
    return false;
}
