// platform_test_support.h - what the platform tests share: a temporary
// folder per test and a few file helpers.
#pragma once

#include "platform/testhooks.h"
#include "platform/win32.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// True when the platform under test is our own layer rather than the real
// one: only ours can fail on request, and only ours answers the things that
// the real platform leaves to itself (which blocks move, which handle
// values come back).
inline bool isOwnPlatform() {
    return platformTestFaultsSupported();
}

// A fresh folder for each test, removed afterwards with all it holds.
class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The path of a name inside the folder, as the platform takes it.
    std::string path(const std::string& name) const;
    // Makes a file with the given content.
    void writeFile(const std::string& name, const std::string& content) const;
    // The content of a file; empty when it cannot be read.
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Takes all write permission away (the read-only attribute on Windows).
    void makeReadOnly(const std::string& name) const;

    std::filesystem::path dir_;
};

// Closes a file handle at the end of a scope.
class ScopedHandle {
  public:
    explicit ScopedHandle(HANDLE h) : h_(h) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() {
        if (valid())
            CloseHandle(h_);
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    // Closes now; the handle's own answer.
    BOOL close() {
        const BOOL ok = CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

  private:
    HANDLE h_;
};

// CreateFileA with no security attributes, normal attributes and no
// template.
inline HANDLE openFile(const std::string& name, DWORD dwAccess, DWORD dwShare,
                       DWORD dwDisposition) {
    return CreateFileA(name.c_str(), dwAccess, dwShare, nullptr, dwDisposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads from the handle's position to the end of the file, a few bytes at
// a time.
inline std::string readAll(HANDLE h) {
    std::string s;
    char buf[64];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n)
        s.append(buf, n);
    return s;
}
