// The environment: GetEnvironmentVariableA, and decimal settings such as
// SEPATEXT_THREADS read from it.
#include "platform/environment.h"
#include "platform_test_support.h"

namespace {

const char kName[] = "SEPATEXT_TEST_SETTING";

// Sets the test's variable for one test; removes it afterwards.
class Environment : public ::testing::Test {
  protected:
    // Passing null removes the variable. This runs even when an assertion ends the test early, so
    // no value reaches the next test.
    void TearDown() override { platformTestSetEnvironment(kName, nullptr); }
    // A failed ASSERT_TRUE here returns only from set(); the calling test carries on.
    void set(const char* lpszValue) { ASSERT_TRUE(platformTestSetEnvironment(kName, lpszValue)); }
};

} // namespace

TEST_F(Environment, VariableCopiedWhenItFits) {
    set("hello");
    // The filler leaves no zero before the last byte, so a result copied without its terminator
    // would fail the string comparison.
    char buf[16] = "xxxxxxxxxxxxxxx";
    SetLastError(1234);
    EXPECT_EQ(GetEnvironmentVariableA(kName, buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(GetLastError(), 1234u) << "success leaves the last error alone";
    // "hello" needs 6 bytes: a size of 6 returns the length 5 without the zero, a size of 5
    // returns 6 with it.
    EXPECT_EQ(GetEnvironmentVariableA(kName, buf, 6), 5u) << "room for the zero is enough";
    EXPECT_EQ(GetEnvironmentVariableA(kName, buf, 5), 6u) << "too small: the size needed";

    ASSERT_TRUE(platformTestSetEnvironment(kName, nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA(kName, buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

TEST_F(Environment, DecimalSettings) {
    struct Case {
        const char* lpszValue; // null: the variable is not set
        bool bNumber;
        uint32_t uValue;
    };
    // Nine digits are accepted and ten refused, even though 1000000000 would fit in uint32_t.
    // Leading zeros stay decimal, so "007" gives 7.
    for (const Case& c :
         {Case{nullptr, false, 0}, Case{"0", true, 0}, Case{"1", true, 1}, Case{"15", true, 15},
          Case{"007", true, 7}, Case{"999999999", true, 999999999}, Case{"1000000000", false, 0},
          Case{" 4", false, 0}, Case{"4 ", false, 0}, Case{"4x", false, 0}, Case{"-1", false, 0},
          Case{"+2", false, 0}, Case{"0x10", false, 0}, Case{"many", false, 0}}) {
        const std::string what = c.lpszValue ? std::string("\"") + c.lpszValue + "\"" : "unset";
        ASSERT_TRUE(platformTestSetEnvironment(kName, c.lpszValue)) << what;
        // No case uses 12345, so finding it afterwards shows that a refused setting left the
        // output untouched.
        uint32_t v = 12345;
        SetLastError(1234);
        EXPECT_EQ(platformEnvironmentNumber(kName, &v), c.bNumber) << what;
        EXPECT_EQ(v, c.bNumber ? c.uValue : 12345u) << what;
        EXPECT_EQ(GetLastError(), 1234u) << what << ": the last error is left alone";
    }
}
