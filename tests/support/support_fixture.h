// support_fixture.h - the common frame of the support library's tests:
// dialogs captured and answered Ignore, the host's reports cleared, no
// faults arranged, and a private folder for files.
#pragma once

#include "dialogs.h"
#include "tests/common/recorded_reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Skips the running test where the platform cannot fail on request.
#define REQUIRE_FAULTS()                                                                           \
    do {                                                                                           \
        if (!platformTestFaultsSupported())                                                        \
            GTEST_SKIP() << "this platform cannot fail on request";                                \
    } while (0)

// Gives each test a fresh start: the test framework builds a new object per test, SetUp clears
// reports, faults and the last error, and TearDown removes what the test left on disk. Tests reach
// the captured dialogs and the jump guard as members and fetch the host's reports with reports().
// The file folder exists only after path() has been called, so tests without files never touch the
// disk here.
class SupportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        convhostTestClear();
        platformTestClearFaults();
        SetLastError(ERROR_SUCCESS);
    }
    void TearDown() override {
        // Comes before the cleanup so that a fault still waiting cannot strike while the folder is
        // being removed.
        platformTestClearFaults();
        if (!dir_.empty()) {
            std::error_code ec;
            // A test may have left entries without write permission, which could stop the removal.
            // Errors go to ec, so a failed cleanup does not throw out of TearDown.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ec))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            std::filesystem::remove_all(dir_, ec);
        }
    }

    // The path of a file in the test's own folder (made on first use).
    std::string path(const std::string& name) {
        if (dir_.empty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // Suite and test name together keep the folders of different tests apart.
            dir_ = std::filesystem::temp_directory_path() /
                   (std::string("kts_") + info->test_suite_name() + "_" + info->name());
            std::error_code ec;
            // Clears what an interrupted earlier run may have left under the same name; a missing
            // folder is no error.
            std::filesystem::remove_all(dir_, ec);
            std::filesystem::create_directories(dir_);
        }
        return (dir_ / name).string();
    }

    static void writeFile(const std::string& p, const std::string& bytes) {
        // Binary mode keeps line ends as given, so readFile returns the same bytes on every
        // platform.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static bool exists(const std::string& p) { return std::filesystem::exists(p); }

    static std::vector<RecordedReport> reports() {
        // Copies the reports out, so a result stays usable after convhostTestClear.
        std::vector<RecordedReport> out(static_cast<size_t>(convhostTestReportCount()));
        for (size_t i = 0; i < out.size(); ++i)
            convhostTestGetReport(static_cast<int>(i), &out[i]);
        return out;
    }

    DialogCapture dialogs;
    // The jump target handed to the checks by address; it starts zeroed.
    KtJumpBuf guard{};

  private:
    // Empty until path() is first called, which is how TearDown knows there is nothing to remove.
    std::filesystem::path dir_;
};
