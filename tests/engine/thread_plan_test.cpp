// When the module as shipped reads with helper threads and when on one:
// threads for files large enough where the process has more than one
// processor; one thread for a small file, SEPATEXT_THREADS=1, a code page
// with lead bytes, the general rules forced and a fault arranged; quietly
// one thread where a thread or an event cannot be had; the threads gone
// with the file; the file shared for reading (never for writing) while
// threads may read it. Where a helper thread was asked for shows in a
// thread fault armed on the first CreateThread (POSIX). The CTest entry
// engine_tests.cpus1 runs these on one processor.
#include "engine_host.h"

#include "platform/testhooks.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr DWORD ERR_NOT_ENOUGH_MEMORY = 8;

unsigned processorsHere() {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    return static_cast<unsigned>(std::popcount(process));
}

// About 5 MB in some 50,000 rows, some quoted: over the size the threads
// start at.
const std::string& largeBytes() {
    static const std::string bytes = [] {
        const std::string text(60, 't');
        std::string b = "id,name,note\r\n";
        for (int i = 0; b.size() < (5u << 20); ++i)
            b += std::to_string(i) + ",\"name " + std::to_string(i) + "\"," + text + "\r\n";
        return b;
    }();
    return bytes;
}

// A whole import, its rows and the last error at the end.
struct Import {
    Rows rows;
    std::vector<std::string> names;
    DWORD dwLastError = 0;
    size_t nReports = 0;
};

Import importOf(const std::string& path) {
    Import out;
    clearReports();
    EngineHost host(path, FAE_FORMAT_CSVD);
    std::vector<FieldInfo> infos;
    SetLastError(4242);
    out.rows = host.importAll(true, &infos);
    out.names = names(infos);
    EXPECT_EQ(host.terminate(), 0);
    out.dwLastError = GetLastError();
    out.nReports = takeReports().size();
    return out;
}

// Whether an import of path asked for a helper thread (the first
// CreateThread fails, so that the import goes on without it).
bool importAskedForThreads(const std::string& path) {
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_THREAD, 1, ERR_NOT_ENOUGH_MEMORY);
    importOf(path);
    return !platformTestFaultArmed(PLATFORM_FAULT_THREAD);
}

} // namespace

TEST(ThreadPlan, LargeFilesGetThreadsWhereThereIsMoreThanOneProcessor) {
    NEEDS_FAULTS();
    TempFile f(largeBytes());
    EXPECT_EQ(importAskedForThreads(f.path()), processorsHere() > 1)
        << processorsHere() << " processors";
}

TEST(ThreadPlan, OneThreadWhereThreadsCannotGain) {
    NEEDS_FAULTS();
    TempFile large(largeBytes());
    TempFile small(largeBytes().substr(0, 200000));
    {
        SCOPED_TRACE("SEPATEXT_THREADS=1");
        const ThreadsSetting one("1");
        EXPECT_FALSE(importAskedForThreads(large.path()));
    }
    {
        SCOPED_TRACE("SEPATEXT_THREADS=0");
        const ThreadsSetting none("0");
        EXPECT_FALSE(importAskedForThreads(large.path()));
    }
    {
        SCOPED_TRACE("a small file");
        EXPECT_FALSE(importAskedForThreads(small.path()));
    }
    // The module's switch for the fuzz targets, where it exports it.
    using ForceProc = void (*)(bool);
    const FARPROC lpfnProc = GetProcAddress(EngineApi::get().hModule, "forceGeneralReadingRules");
    ForceProc force = nullptr;
    std::memcpy(&force, &lpfnProc, sizeof force);
    if (force) {
        SCOPED_TRACE("the general rules forced");
        force(true);
        EXPECT_FALSE(importAskedForThreads(large.path()));
        force(false);
    }
    {
        SCOPED_TRACE("a fault arranged");
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_ALLOC, 1000000000, ERR_NOT_ENOUGH_MEMORY);
        fault.arm(PLATFORM_FAULT_THREAD, 1, ERR_NOT_ENOUGH_MEMORY);
        importOf(large.path());
        EXPECT_TRUE(platformTestFaultArmed(PLATFORM_FAULT_THREAD));
    }
    const AnsiCodePage cp932(932);
    if (cp932.active()) {
        SCOPED_TRACE("code page 932");
        EXPECT_FALSE(importAskedForThreads(large.path()));
    }
}

// A thread or an event that cannot be had, at any of the first calls: the
// import is the one-thread import, with no report and the same last error.
TEST(ThreadPlan, ThreadsOrEventsThatCannotBeHadLeaveOneThread) {
    NEEDS_FAULTS();
    TempFile f(largeBytes());
    Import one;
    {
        const ThreadsSetting setting("1");
        one = importOf(f.path());
    }
    ASSERT_EQ(one.nReports, 0u);
    for (const int op : {PLATFORM_FAULT_THREAD, PLATFORM_FAULT_EVENT}) {
        for (uint32_t nth = 1; nth <= 6; ++nth) {
            SCOPED_TRACE((op == PLATFORM_FAULT_THREAD ? "thread " : "event ") +
                         std::to_string(nth));
            InjectedFault fault;
            fault.arm(op, nth, ERR_NOT_ENOUGH_MEMORY);
            const Import got = importOf(f.path());
            EXPECT_EQ(got.rows, one.rows);
            EXPECT_EQ(got.names, one.names);
            EXPECT_EQ(got.nReports, 0u);
            EXPECT_EQ(got.dwLastError, one.dwLastError);
        }
    }
}

// The threads end with the file: closeFileFAE, terminateFAE and abortFAE
// each leave the process with the threads it had before the open.
TEST(ThreadPlan, TheThreadsEndWithTheFile) {
    NEEDS_FAULTS(); // the POSIX layer: its threads are the process's tasks
    const std::filesystem::path tasks = "/proc/self/task";
    if (!std::filesystem::exists(tasks) || processorsHere() < 2)
        GTEST_SKIP() << "threads cannot be counted or are not made here";
    const auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(tasks),
                             std::filesystem::directory_iterator());
    };
    TempFile f(largeBytes());
    const auto before = count();
    for (const char* lpszEnd : {"close", "terminate", "abort"}) {
        SCOPED_TRACE(lpszEnd);
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.openForMap(), 0);
        ASSERT_EQ(host.mapInfo(false), 0);
        EXPECT_GT(count(), before) << "the map's workers wait for the next pass";
        ASSERT_EQ(host.close(), 0);
        EXPECT_EQ(count(), before);
        ASSERT_EQ(host.open(), 0);
        ASSERT_EQ(host.record(FAE_MODE_NEXT).status, 0);
        EXPECT_GT(count(), before) << "the record pass's worker reads ahead";
        const std::string end = lpszEnd;
        if (end == "close") {
            EXPECT_EQ(host.close(), 0);
            EXPECT_EQ(count(), before);
            EXPECT_EQ(host.terminate(), 0);
        } else if (end == "terminate") {
            EXPECT_EQ(host.terminate(), 0);
        } else {
            EXPECT_EQ(host.abort(), 0);
        }
        EXPECT_EQ(count(), before);
        EXPECT_TRUE(notHeld(f.path()));
    }
}

// While threads may read the file, the engine shares it with readers (the
// workers each open their own handle) and with no writer; on one thread it
// shares it with nobody, as before.
TEST(ThreadPlan, ReadersMayOpenTheFileWhileThreadsMayReadIt) {
    if (processorsHere() < 2)
        GTEST_SKIP() << "one processor: no threads";
    TempFile f(largeBytes());
    for (const bool bOneThread : {true, false}) {
        SCOPED_TRACE(bOneThread ? "one thread" : "threads");
        const ThreadsSetting setting(bOneThread ? "1" : nullptr);
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.open(), 0);
        const HANDLE hReader = CreateFileA(f.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(hReader != INVALID_HANDLE_VALUE, !bOneThread);
        if (hReader != INVALID_HANDLE_VALUE)
            CloseHandle(hReader);
        const HANDLE hWriter =
            CreateFileA(f.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(hWriter, INVALID_HANDLE_VALUE);
        if (hWriter != INVALID_HANDLE_VALUE)
            CloseHandle(hWriter);
        EXPECT_EQ(host.close(), 0);
        EXPECT_EQ(host.terminate(), 0);
    }
}
