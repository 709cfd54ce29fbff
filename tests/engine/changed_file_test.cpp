// Files that change while they are read: exactly the bytes the file had
// when it was opened are read. A file that shrank fails the call with
// FILE_CHANGED and a report naming it, rather than ending in success with
// records missing and the last one cut; what was appended is not read, so
// that no record is torn by a write in progress.
//
// Only a platform that lets another opener change a file held without
// sharing can produce this (the POSIX one, as another program on Linux
// does); elsewhere the tests skip.
#include "engine_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int32_t LINE_REFILL = 1905;

// Records "n,Name n" up to about size bytes, and their rows.
struct Numbered {
    std::string bytes;
    Rows rows;
};

Numbered numbered(size_t size, bool bLastLineEnd = true) {
    Numbered n;
    for (int i = 0; n.bytes.size() < size; ++i) {
        n.bytes += std::to_string(i) + ",Name " + std::to_string(i) + "\r\n";
        n.rows.push_back("1=" + std::to_string(i) + "|2=Name " + std::to_string(i));
    }
    if (!bLastLineEnd)
        n.bytes.resize(n.bytes.size() - 2);
    return n;
}

// Cuts the file to size bytes while the engine holds it; false where the
// platform does not let that happen.
bool cutTo(const std::string& path, uintmax_t size) {
    std::error_code ec;
    std::filesystem::resize_file(path, size, ec);
    return !ec;
}

bool append(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
    out.close();
    return static_cast<bool>(out);
}

} // namespace

TEST(ChangedFile, AFileThatShrankFailsTheRead) {
    const Numbered n = numbered(100000);
    const struct {
        const char* name;
        uintmax_t size;
    } cases[] = {
        {"cut to a third", n.bytes.size() / 3},
        {"cut to nothing", 0},
        {"cut inside the last buffer", n.bytes.size() - 100},
        {"cut inside the buffer already read", 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f(n.bytes);
        EngineHost host(f.path());
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.open(), 0);
        ASSERT_EQ(host.record(FAE_MODE_NEXT).str(), n.rows[0]);
        if (!cutTo(f.path(), c.size))
            GTEST_SKIP() << "the platform keeps the open file from changing";
        clearReports();
        size_t read = 1;
        RecordResult r{};
        while ((r = host.record(FAE_MODE_NEXT)).status == 0) {
            // What is delivered is whole: each record as it was written.
            ASSERT_LT(read, n.rows.size());
            ASSERT_EQ(r.str(), n.rows[read]);
            ++read;
        }
        EXPECT_EQ(r.status, FILE_CHANGED);
        // A field the call handed over before it failed is whole too.
        ASSERT_LT(read, n.rows.size());
        EXPECT_EQ(n.rows[read].compare(0, r.str().size(), r.str()), 0) << r.str();
        expectOneFileReport(FILE_CHANGED, LINE_REFILL, f.path());
        EXPECT_EQ(host.close(), 0);
        EXPECT_EQ(host.terminate(), 0);
    }
}

TEST(ChangedFile, WhatWasAppendedIsNotRead) {
    const struct {
        const char* name;
        bool bLastLineEnd;
        std::string appended;
    } cases[] = {
        {"whole rows", true, "x,y\r\nz,w\r\n"},
        {"a row in the middle of its writing", true, "73871.53,\"He said \"\"hi"},
        {"the last line continued", false, "553,more\r\nnext,row\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Numbered n = numbered(70000, c.bLastLineEnd);
        TempFile f(n.bytes);
        EngineHost host(f.path());
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.open(), 0);
        Rows rows{host.record(FAE_MODE_NEXT).str()};
        if (!append(f.path(), c.appended) || std::filesystem::file_size(f.path()) == n.bytes.size())
            GTEST_SKIP() << "the platform keeps the open file from changing";
        clearReports();
        const Rows rest = host.readRest();
        rows.insert(rows.end(), rest.begin(), rest.end());
        EXPECT_EQ(rows, n.rows);
        EXPECT_TRUE(takeReports().empty());
        // Rewound, the file is still read as it was at the open.
        Rows again{host.record(FAE_MODE_FIRST).str()};
        const Rows againRest = host.readRest();
        again.insert(again.end(), againRest.begin(), againRest.end());
        EXPECT_EQ(again, n.rows);
        EXPECT_EQ(host.close(), 0);
        EXPECT_EQ(host.terminate(), 0);
    }
}
