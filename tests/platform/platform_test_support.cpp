// platform_test_support.cpp - temporary folders for the platform tests.
#include "platform_test_support.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Gives each test its own folder under the system's temporary directory and removes it afterwards.
// The clock value in the name separates runs, and the serial number separates folders made within
// one process. SetUp must run first, since the file helpers resolve their names against dir_.
void TempDirTest::SetUp() {
    static std::atomic<unsigned> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ostringstream name;
    name << "sepatext_platform_" << info->test_suite_name() << "_" << info->name() << "_"
         << std::chrono::steady_clock::now().time_since_epoch().count() << "_" << serial++;
    std::string leaf = name.str();
    // A slash in a test's name would otherwise split the leaf into nested folders, and TearDown
    // would remove only the innermost.
    for (char& c : leaf) {
        if (c == '/' || c == '\\')
            c = '_';
    }
    dir_ = fs::temp_directory_path() / leaf;
    fs::create_directories(dir_);
}

void TempDirTest::TearDown() {
    // Cleanup errors are collected here and ignored, so a leftover file does not fail a test.
    std::error_code ec;
    // Read-only files must become writable again before they can go.
    for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
}

std::string TempDirTest::path(const std::string& name) const {
    return (dir_ / name).string();
}

void TempDirTest::writeFile(const std::string& name, const std::string& content) const {
    // Binary mode keeps line ends and zero bytes exactly as given.
    std::ofstream f(dir_ / name, std::ios::binary | std::ios::trunc);
    f << content;
}

std::string TempDirTest::readFile(const std::string& name) const {
    std::ifstream f(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool TempDirTest::exists(const std::string& name) const {
    return fs::exists(dir_ / name);
}

void TempDirTest::makeReadOnly(const std::string& name) const {
    fs::permissions(dir_ / name,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}
