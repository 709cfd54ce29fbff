// failure.cpp - result codes by name and the failure line.
#include "host/failure.h"

#include "host/convhost/convhost.h"
#include "host/output.h"
#include "platform/process.h"
#include "platform/win32.h"
#include "sepatext/faehost.h"

#include <filesystem>

namespace {

// Turns the engine's 16-bit status codes into the text of the CommandError that ends a command,
// and prints further lines when verbose is on. A fixed table gives a code its name and meaning,
// and the newest report kept by the host library adds the module and line. Reports outlive the
// call that made them, so callers run clearReports before an engine call and failWithStatus
// straight after it; otherwise the message could cite an older report. The verbose flag is one
// setting for the whole process, read by the failure path, by note and by the assertion handler.
struct StatusText {
    int16_t wStatus;
    const char* lpszName;
    const char* lpszMeaning;
};

constexpr StatusText kStatusTexts[] = {
    {END_OF_FILE, "END_OF_FILE", "no more records"},
    {END_OF_RECORD, "END_OF_RECORD", "no more fields"},
    {NOT_RECOGNIZED, "NOT_RECOGNIZED", "not delimited text the engine can read"},
    {CONVERSION_FAILED, "CONVERSION_FAILED", "a code-page conversion failed"},
    {BUFFER_TOO_SMALL, "BUFFER_TOO_SMALL", "a code-page conversion did not fit"},
    {TOO_MANY_FIELDS, "TOO_MANY_FIELDS", "a row has more than 32767 fields"},
    {FILE_CHANGED, "FILE_CHANGED", "the file changed while it was read"},
    {FILE_TOO_LARGE, "FILE_TOO_LARGE",
     "the file is too large: the engine reads files of less than 4 GiB"},
    {dskFulErr, "dskFulErr", "the disk is full"},
    {ioErr, "ioErr", "read or write fault"},
    {fnfErr, "fnfErr", "no such file or path"},
    {fLckdErr, "fLckdErr", "the file is locked or in use by another program"},
    {paramErr, "paramErr", "invalid parameter"},
    {permErr, "permErr", "access denied"},
    {memFullErr, "memFullErr", "not enough memory"},
    // Win32 errors without a result code of their own pass through.
    {6, "ERROR_INVALID_HANDLE", "invalid handle"},
    {80, "ERROR_FILE_EXISTS", "the file exists"},
};

// Returns a pointer into the constant table, or null for a code it does not list; each caller
// supplies its own fallback for null.
const StatusText* findStatus(int16_t wStatus) {
    for (const StatusText& t : kStatusTexts)
        if (t.wStatus == wStatus)
            return &t;
    return nullptr;
}

bool bVerbose = false;

// The box's answer Ignore (IDIGNORE).
constexpr int kIgnore = 5;

// One line for a dialog's text: its lines joined.
int takeAssertion(const char* lpszText, const char* lpszTitle) {
    // The answer is the same with or without verbose; the flag decides only whether the text is
    // printed.
    if (!bVerbose)
        return kIgnore;
    std::string line = "the engine's support library: ";
    line += std::string(lpszTitle ? lpszTitle : "") + " ";
    // The dialog's lines and runs of blanks each become one blank.
    for (const char* p = lpszText ? lpszText : ""; *p; ++p) {
        // The line already ends in a blank here, so line.back() has a character to read and blanks
        // that open the text are dropped: "a\r\n\r\nb" is added as "a b".
        const bool bBlank = *p == '\r' || *p == '\n' || *p == ' ';
        if (!bBlank)
            line += *p;
        else if (line.back() != ' ')
            line += ' ';
    }
    printMessage(line);
    return kIgnore;
}

} // namespace

// The view refers to a string literal in the table, so it stays valid after the return.
std::string_view statusName(int16_t wStatus) {
    const StatusText* t = findStatus(wStatus);
    return t ? t->lpszName : "";
}

// A code outside the table still gets a text: 99 becomes "failure 99".
std::string statusMeaning(int16_t wStatus) {
    const StatusText* t = findStatus(wStatus);
    return t ? t->lpszMeaning : "failure " + std::to_string(wStatus);
}

std::string statusDetails(int16_t wStatus) {
    std::string s;
    const std::string_view name = statusName(wStatus);
    if (!name.empty())
        s.append(name).append(" ");
    s += std::to_string(wStatus);
    const int n = convhostReportCount();
    HostReport r;
    // Reports are indexed from the oldest, so n - 1 is the newest. Without one the text ends after
    // the number.
    if (n > 0 && convhostReportAt(n - 1, &r)) {
        s += ", reported by ";
        s += r.szSourceFile[0] ? r.szSourceFile : "an unnamed module";
        s += " line " + std::to_string(r.report.lSourceLine);
    }
    return s;
}

std::string describeFailure(int16_t wStatus) {
    return statusMeaning(wStatus) + " (" + statusDetails(wStatus) + ")";
}

// The error_code form answers false instead of throwing, so a path that is missing or cannot be
// examined gives "".
std::string pathHint(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec) ? "it is a directory" : "";
}

void clearReports() {
    convhostClearReports();
}

void setVerbose(bool bOn) {
    bVerbose = bOn;
}

bool verbose() {
    return bVerbose;
}

void printReports() {
    const int n = convhostReportCount();
    for (int i = 0; i < n; ++i) {
        HostReport r;
        if (!convhostReportAt(i, &r))
            continue;
        const auto wStatus = static_cast<int16_t>(r.report.lStatus);
        std::string line = "the engine reported " + std::string(statusName(wStatus));
        // A code without a name leaves out both the name and its blank: "the engine reported 99
        // (failure 99) from ".
        line += (statusName(wStatus).empty() ? "" : " ") + std::to_string(wStatus) + " (" +
                statusMeaning(wStatus) + ") from ";
        line += r.szSourceFile[0] ? r.szSourceFile : "an unnamed module";
        line += " line " + std::to_string(r.report.lSourceLine);
        if (r.szFileName[0])
            line += std::string(", file ") + r.szFileName;
        if (r.report.lSysError != 0)
            line += ", system error " + std::to_string(r.report.lSysError);
        printMessage(line);
    }
}

void note(const std::string& text) {
    if (bVerbose)
        printMessage(text);
}

void failWithStatus(std::string_view what, const std::string& file, int16_t wStatus,
                    std::string_view detail) {
    std::string reason = statusMeaning(wStatus);
    if (!detail.empty())
        reason.append(": ").append(detail);
    failWithReason(what, file, wStatus, reason);
}

void failWithReason(std::string_view what, const std::string& file, int16_t wStatus,
                    std::string_view reason) {
    // The reports are listed before the throw, so they appear ahead of the failure line, which is
    // printed only once the exception is caught.
    if (bVerbose)
        printReports();
    std::string s(what);
    s += " " + file + ": ";
    s.append(reason);
    s += " (" + statusDetails(wStatus) + ")";
    throw CommandError(s);
}

void takeEngineAssertions(void* lpModule) {
    using SetHandler = void (*)(int (*)(const char*, const char*));
    const auto set = reinterpret_cast<SetHandler>(reinterpret_cast<void*>(
        GetProcAddress(static_cast<HMODULE>(lpModule), "ktSetAssertHandler")));
    // The export is optional: a module without it keeps its own handling of assertions. The
    // handler receives no context argument, which is why it reads the verbose flag from a global.
    if (set)
        set(&takeAssertion);
}

// A request to stop takes effect only where this is called, so long loops have to call it
// themselves.
void checkInterrupted() {
    if (platformInterrupted())
        throw Interrupted{};
}
