// The processors the process may use: the affinity mask, the machine's
// processors and their count as the engine takes it. The CTest entries
// platform_tests.cpus1 and .cpus2 run these under taskset on one and two
// processors (SEPATEXT_TEST_EXPECT_PROCESSORS says how many).
#include "platform/processors.h"
#include "platform_test_support.h"

#include <bit>
#include <cstdlib>

TEST(Processors, CountIsThatOfTheAffinityMask) {
    DWORD_PTR process = 0, system = 0;
    SetLastError(1234);
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_NE(process, 0u);
    EXPECT_EQ(process & ~system, 0u) << "the process's processors are the system's";
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_NE(si.dwPageSize, 0u);

    const unsigned n = platformProcessorCount();
    EXPECT_EQ(n, static_cast<unsigned>(std::popcount(process)));
    EXPECT_LE(n, si.dwNumberOfProcessors);
    EXPECT_EQ(GetLastError(), 1234u) << "counting leaves the last error alone";
    if (const char* lpszExpect = std::getenv("SEPATEXT_TEST_EXPECT_PROCESSORS")) {
        EXPECT_EQ(n, static_cast<unsigned>(std::atoi(lpszExpect))) << "taskset's processors";
    }
}

TEST(Processors, OnlyTheRunningProcessIsAsked) {
    if (!isOwnPlatform())
        GTEST_SKIP() << "the real platform knows other processes";
    DWORD_PTR process = 0, system = 0;
    SetLastError(0);
    EXPECT_FALSE(GetProcessAffinityMask(nullptr, &process, &system));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
