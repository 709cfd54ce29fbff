// LoadStringA on the test program's own string table.
#include "platform/strings.h"
#include "teststrings.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {
// Builds id and text pairs from the shared list, makes them the program's own string table and
// reads them back through LoadStringA with a null instance: whole, cut short and missing.
#define TABLE_ENTRY(id, text) {(id), (text)},
const PlatformString kStrings[] = {PLATFORM_TEST_STRINGS(TABLE_ENTRY)};
#undef TABLE_ENTRY
} // namespace

PLATFORM_STRING_TABLE(kStrings, sizeof kStrings / sizeof kStrings[0])

TEST(LoadString, CopiesWhatFitsAndAZero) {
    char buf[64];
    EXPECT_EQ(LoadStringA(nullptr, IDS_TEST_GREETING, buf, sizeof buf), 20);
    EXPECT_STREQ(buf, "Kommagetrennte Werte");
    EXPECT_EQ(LoadStringA(nullptr, IDS_TEST_SHORT, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "Feld");

    std::memset(buf, 'x', sizeof buf);
    // The size counts the zero: five characters fill indexes 0 to 4, the zero goes to 5, and index
    // 6 must stay untouched.
    EXPECT_EQ(LoadStringA(nullptr, IDS_TEST_GREETING, buf, 6), 5);
    EXPECT_STREQ(buf, "Komma");
    EXPECT_EQ(buf[6], 'x');
}

TEST(LoadString, MissingString) {
    char buf[16] = "unchanged";
    SetLastError(0);
    EXPECT_EQ(LoadStringA(nullptr, IDS_TEST_MISSING, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}
