// engine_host.h - a small host for the engine tests: temporary files, the
// host records for one instance, and callbacks that collect what the
// engine hands over.
#pragma once

#include "../common/engine_support.h"
#include "sepatext/faehost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A small deterministic generator for generated test files.
class Lcg {
  public:
    explicit Lcg(uint32_t seed) : x_(seed) {}
    uint32_t next(uint32_t n) {
        x_ = x_ * 1664525u + 1013904223u;
        return (x_ >> 8) % n;
    }

  private:
    uint32_t x_;
};

// A file in the tests' temporary folder, removed again at the end.
class TempFile {
  public:
    explicit TempFile(const std::string& bytes, const std::string& ext = ".csv");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    void rewrite(const std::string& bytes) const;
    std::string contents() const;

    // A path in the temporary folder where no file is.
    static std::string missingPath();

  private:
    std::string path_;
};

// One field as ReceiveFieldProc saw it.
struct ReceivedField {
    int16_t wFieldNum;
    std::string text; // lDataSize - 1 bytes from lpText
    uint32_t lDataSize;
    bool bZeroAfter;  // lpText[lDataSize - 1] == 0
    bool bZeroTail;   // and the 254 bytes after it as well
    FieldValue value; // the record as received (lpText stale afterwards)
};

// What one getRecordFAE call gave.
struct RecordResult {
    int16_t status;
    std::vector<ReceivedField> fields;
    int16_t wPercent;
    // "1=red|3=blue": each field's number and text.
    std::string str() const;
};

// The records of a whole import, each as RecordResult::str().
using Rows = std::vector<std::string>;

// One host instance on one file.
class EngineHost {
  public:
    explicit EngineHost(std::string path, uint32_t lFormat = 0);
    ~EngineHost(); // ends the instance if the test has not
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    const EngineApi& api() const { return api_; }
    FaeInstance inst{};
    FileSpec fileSpec{};
    MapInfo map{};

    int16_t initialize(int32_t lDirection = FAE_DIRECTION_READ, int32_t lOption = 0);
    int16_t openForMap() { return api_.openFileForMap(&inst, &fileSpec); }
    int16_t open() { return api_.openFile(&inst, &fileSpec, 0); }
    int16_t close() { return api_.closeFile(&inst, 0, 0); }
    int16_t terminate() { return api_.terminate(&inst); }
    int16_t abort() { return api_.abort(&inst); }

    // getMapInfoFAE with the names flag; the FieldInfo records reported.
    int16_t mapInfo(bool bNames, std::vector<FieldInfo>* lpInfos = nullptr);
    // getRecordFAE; wPercent starts at -1 to show whether it was written.
    RecordResult record(int16_t wMode, int16_t wRecord = 0);

    // The usual import: initialize, open for the map, map, close, open,
    // next record until END_OF_FILE, close. Stops early (and fails the
    // test) on an unexpected status.
    Rows importAll(bool bNames = false, std::vector<FieldInfo>* lpInfos = nullptr);
    // Records in mode 2 until END_OF_FILE from the current position.
    Rows readRest();

  private:
    const EngineApi& api_;
    std::string path_;
};

// Recognition of a file: the status; the format code through lpFormat.
int16_t recognize(const std::string& path, uint32_t* lpFormat = nullptr,
                  FileSpec* lpSpecOut = nullptr);

// Names of FieldInfo records, in order.
std::vector<std::string> names(const std::vector<FieldInfo>& infos);

// True when no handle holds the file: an opener that shares nothing is let
// in.
bool notHeld(const std::string& path);

// Expects the reports since the last clear to be one report of a failure
// concerning the file at path (kind 1), from the engine's module.
void expectOneFileReport(int16_t wStatus, int32_t lLine, const std::string& path);

// Sets the ANSI code page for a test where the platform allows it and
// restores the locale's one at the end.
class AnsiCodePage {
  public:
    explicit AnsiCodePage(unsigned uCodePage);
    ~AnsiCodePage();
    AnsiCodePage(const AnsiCodePage&) = delete;
    AnsiCodePage& operator=(const AnsiCodePage&) = delete;
    // True when the ANSI code page in effect is the one asked for.
    bool active() const { return bActive_; }

  private:
    bool bSet_ = false;
    bool bActive_ = false;
};

// Runs body under each of the ANSI code pages 1252 and 932 that the platform
// can make the one in effect, or once under the one in effect where it can
// choose neither: for cases whose bytes read the same in every code page.
void forEachAnsiCodePage(const std::function<void(unsigned uCodePage)>& body);

// Skips the test where the platform cannot be made to fail.
#define NEEDS_FAULTS()                                                                             \
    do {                                                                                           \
        if (!InjectedFault::supported())                                                           \
            GTEST_SKIP() << "this platform cannot be made to fail";                                \
    } while (0)

// Fault injection where the platform offers it (POSIX); the faults are
// cleared at the end.
class InjectedFault {
  public:
    InjectedFault();
    ~InjectedFault();
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;
    static bool supported();
    // Make the nth call of op from now on fail with dwError.
    void arm(int op, uint32_t nth, uint32_t dwError);
};

// Message boxes answer Ignore and are counted, for the duration of a test.
class QuietDialogs {
  public:
    QuietDialogs();
    ~QuietDialogs();
    QuietDialogs(const QuietDialogs&) = delete;
    QuietDialogs& operator=(const QuietDialogs&) = delete;
    static int count();
    static std::vector<std::string> texts();
};

// SEPATEXT_THREADS set for a scope (null: removed), and removed at its end.
class ThreadsSetting {
  public:
    explicit ThreadsSetting(const char* lpszValue);
    ~ThreadsSetting();
    ThreadsSetting(const ThreadsSetting&) = delete;
    ThreadsSetting& operator=(const ThreadsSetting&) = delete;
};
