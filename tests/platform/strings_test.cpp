// lstr* helpers and wsprintfA.
#include "platform/testhooks.h"
#include "platform/win32.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

// Checks the lstr* helpers and wsprintfA on exact text, return values and buffer limits. Buffers
// are filled with 'x' beforehand wherever a missing zero or a stray write has to show. The
// formatting cases run from a table, and the output limit has a test of its own.
TEST(Strings, Lstr) {
    EXPECT_EQ(lstrlenA("abc"), 3);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);

    char buf[16];
    EXPECT_EQ(lstrcpyA(buf, "Feld"), buf);
    EXPECT_STREQ(buf, "Feld");
    EXPECT_EQ(lstrcatA(buf, "name"), buf);
    EXPECT_STREQ(buf, "Feldname");

    // At most n - 1 characters and a zero.
    struct Case {
        int n;
        const char* lpszWant;
    };
    // The size counts the zero: 4 leaves room for "abc", 1 for the zero alone, 7 exactly fits six
    // characters and the zero, and 16 is more than needed.
    for (const Case& c : {Case{4, "abc"}, Case{1, ""}, Case{7, "abcdef"}, Case{16, "abcdef"}}) {
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(lstrcpynA(buf, "abcdef", c.n), buf);
        EXPECT_STREQ(buf, c.lpszWant) << c.n;
    }
    std::memset(buf, 'x', sizeof buf);
    lstrcpynA(buf, "abcdef", 0);
    EXPECT_EQ(buf[0], 'x') << "a size of 0 writes nothing";
}

TEST(Strings, WsprintfFormats) {
    struct Case {
        const char* lpszWant;
        // Each row wraps its own call, because the arguments of a variadic function differ in
        // number and type from row to row.
        std::function<int(char*)> format;
    };
    // Precision is applied before width: "%8.3s" cuts "abcdef" to "abc", then pads it with five
    // spaces to 8. A sign counts towards the width, so "%05d" turns -42 into "-0042" with only two
    // zeros added.
    const Case cases[] = {
        {"Feld 12", [](char* b) { return wsprintfA(b, "%s %d", "Feld", 12); }},
        {"abc", [](char* b) { return wsprintfA(b, "%s", "abc"); }},
        {"-5", [](char* b) { return wsprintfA(b, "%d", -5); }},
        {"-2147483648", [](char* b) { return wsprintfA(b, "%ld", LONG_MIN); }},
        {"4294967295", [](char* b) { return wsprintfA(b, "%lu", 0xFFFFFFFFul); }},
        {"4294967295", [](char* b) { return wsprintfA(b, "%u", -1); }},
        {"ff", [](char* b) { return wsprintfA(b, "%x", 255); }},
        {"deadbeef", [](char* b) { return wsprintfA(b, "%lx", 0xDEADBEEFul); }},
        {"FF", [](char* b) { return wsprintfA(b, "%X", 255); }},
        {"0xff", [](char* b) { return wsprintfA(b, "%#x", 255); }},
        {"A", [](char* b) { return wsprintfA(b, "%c", 'A'); }},
        {"100%", [](char* b) { return wsprintfA(b, "%d%%", 100); }},
        {"   42|", [](char* b) { return wsprintfA(b, "%5d|", 42); }},
        {"42   |", [](char* b) { return wsprintfA(b, "%-5d|", 42); }},
        {"00042", [](char* b) { return wsprintfA(b, "%05d", 42); }},
        {"-0042", [](char* b) { return wsprintfA(b, "%05d", -42); }},
        {"007", [](char* b) { return wsprintfA(b, "%.3d", 7); }},
        {"ab", [](char* b) { return wsprintfA(b, "%.2s", "abcdef"); }},
        {"     abc|", [](char* b) { return wsprintfA(b, "%8.3s|", "abcdef"); }},
        {"abc  |", [](char* b) { return wsprintfA(b, "%-5s|", "abc"); }},
        {"line 108: lpFile != NULL",
         [](char* b) { return wsprintfA(b, "line %u: %s", 108u, "lpFile != NULL"); }},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        const int n = c.format(buf);
        EXPECT_STREQ(buf, c.lpszWant);
        // The return value counts the characters written without the zero, so it has to equal
        // strlen of the text.
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.lpszWant))) << c.lpszWant;
    }
}

TEST(Strings, WsprintfWritesAtMost1024Bytes) {
    const std::string longText(2000, 'a');
    // Larger than the 2000 characters and their zero, so that even output without a limit would
    // stay inside the buffer and be seen by the check at index 1024.
    std::string buf(3000, 'x');
    const int n = wsprintfA(buf.data(), "%s", longText.c_str());
    // 1023 characters and the zero fill indexes 0 to 1023.
    EXPECT_EQ(std::strlen(buf.c_str()), 1023u);
    // The characters stored (emulators have been seen to answer 1024).
    if (platformTestFaultsSupported()) {
        EXPECT_EQ(n, 1023);
    }
    EXPECT_EQ(buf[1024], 'x') << "nothing beyond the limit is touched";
}
