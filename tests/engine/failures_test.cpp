// Failure paths: platform faults injected on POSIX (file reads and seeks,
// memory), reported with their lines, and what the engine leaves behind.
#include "engine_host.h"

#include "platform/testhooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t ERR_READ_FAULT = 30;
constexpr uint32_t ERR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERR_INVALID_PARAMETER = 87;

// The one report of a failed call.
RecordedReport onlyReport() {
    auto reports = takeReports();
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? RecordedReport{} : reports[0];
}

// A file several buffers long, so that reading it refills.
std::string bigFile() {
    std::string s;
    for (int i = 0; s.size() < 100000; ++i)
        s += std::to_string(i) + ",some text here\r\n";
    return s;
}

} // namespace

TEST(Failures, ReadFaultAtTheRefill) {
    NEEDS_FAULTS();
    TempFile f(bigFile());
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_READ, 2, ERR_READ_FAULT); // the second buffer
    clearReports();
    RecordResult r{};
    int records = 0;
    do {
        r = host.record(FAE_MODE_NEXT);
        ++records;
    } while (r.status == 0 && records < 100000);
    EXPECT_EQ(r.status, ioErr);
    EXPECT_GT(records, 100);
    const RecordedReport rep = onlyReport();
    EXPECT_EQ(rep.report.lKind, 1);
    EXPECT_EQ(rep.report.lStatus, ioErr);
    EXPECT_EQ(rep.report.lSysError, ERR_READ_FAULT);
    EXPECT_EQ(rep.report.lSourceLine, 1905);
    EXPECT_STREQ(rep.szSourceFile, "delimfae");
    EXPECT_EQ(std::string(rep.szFileName), f.path());
    // The context is still there; a rewinding mode reads again.
    EXPECT_NE(host.inst.lpContext, nullptr);
    EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), "1=0|2=some text here");
}

// A read that fails part way has moved the file on; reading on after the
// failure still goes on from the record where it stood, nothing skipped.
TEST(Failures, ReadingOnAfterAReadThatFailedPartWay) {
    NEEDS_FAULTS();
    const std::string bytes = bigFile();
    Rows expected;
    for (size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1)
        expected.push_back("1=" + std::to_string(expected.size()) + "|2=some text here");
    TempFile f(bytes);
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    ASSERT_TRUE(platformTestInjectPartialFault(PLATFORM_FAULT_READ, 2, 1000, ERR_READ_FAULT));
    clearReports();
    Rows before;
    RecordResult r{};
    while ((r = host.record(FAE_MODE_NEXT)).status == 0)
        before.push_back(r.str());
    platformTestClearFaults();
    EXPECT_EQ(r.status, ioErr);
    EXPECT_EQ(onlyReport().report.lSourceLine, 1905);
    ASSERT_LT(before.size(), expected.size());
    EXPECT_EQ(before, Rows(expected.begin(), expected.begin() + before.size()));
    // The record the failure cut comes on in what is left of it; every one
    // after it is whole and in order.
    const Rows after = host.readRest();
    ASSERT_FALSE(after.empty());
    const Rows want(expected.begin() + before.size() + 1,
                    expected.begin() + before.size() + after.size());
    EXPECT_EQ(Rows(after.begin() + 1, after.end()), want);
    EXPECT_EQ(after.back(), expected.back()) << "the file was read to its end";
}

TEST(Failures, ReadFaultWhileMapping) {
    NEEDS_FAULTS();
    TempFile f(bigFile());
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.openForMap(), 0);
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_READ, 3, ERR_READ_FAULT);
    clearReports();
    std::vector<FieldInfo> infos;
    EXPECT_EQ(host.mapInfo(true, &infos), ioErr);
    EXPECT_EQ(onlyReport().report.lSourceLine, 1905);
    EXPECT_EQ(names(infos), (std::vector<std::string>{"0", "some text here"}))
        << "the names read before the failure stand";
    EXPECT_EQ(host.map.wHostWord6, 64) << "the engine's values are in the host's map";
    // The map was not kept: the names flag is not in the context's copy.
    EXPECT_EQ(host.close(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=0|2=some text here");
}

TEST(Failures, SampleReadFault) {
    NEEDS_FAULTS();
    TempFile f("a,b\r\nc,d\r\n");
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_READ, 1, ERR_READ_FAULT);
    clearReports();
    EXPECT_EQ(recognize(f.path()), ioErr);
    EXPECT_EQ(onlyReport().report.lSourceLine, 534);
    // Nothing stayed open or allocated: the file is recognized again.
    EXPECT_EQ(recognize(f.path()), 0);
}

TEST(Failures, SeekFaultAtTheRewind) {
    NEEDS_FAULTS();
    TempFile f("r1,a\r\nr2,b\r\nr3,c\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=r1|2=a");
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_SEEK, 1, ERR_INVALID_PARAMETER);
    clearReports();
    // Reading on needs no seek in a file of one buffer.
    EXPECT_EQ(host.record(FAE_MODE_AT, 2).str(), "1=r2|2=b");
    EXPECT_TRUE(takeReports().empty());
    QuietDialogs quiet; // the file layer's own assertion on the failed seek
    EXPECT_EQ(host.record(FAE_MODE_FIRST).status, paramErr);
    const RecordedReport rep = onlyReport();
    EXPECT_EQ(rep.report.lSourceLine, 1880);
    EXPECT_EQ(rep.report.lStatus, paramErr);
    EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), "1=r1|2=a");
}

TEST(Failures, MemoryWhenTheFieldBufferGrows) {
    NEEDS_FAULTS();
    TempFile f("h,h\r\n" + std::string(50000, 'z') + ",x\r\nafter,y\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=h|2=h");
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_REALLOC, 1, ERR_NOT_ENOUGH_MEMORY);
    clearReports();
    QuietDialogs quiet; // the growth's own assertion on the refused heap
    EXPECT_EQ(host.record(FAE_MODE_NEXT).status, memFullErr);
    const RecordedReport rep = onlyReport();
    EXPECT_EQ(rep.report.lKind, 2);
    EXPECT_EQ(rep.report.lStatus, memFullErr);
    EXPECT_EQ(rep.report.lSourceLine, 1287);
    // The field buffer is made anew: reading goes on, zero-terminated.
    EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), "1=h|2=h");
    const RecordResult big = host.record(FAE_MODE_NEXT);
    ASSERT_EQ(big.fields.size(), 2u);
    EXPECT_EQ(big.fields[0].text, std::string(50000, 'z'));
    EXPECT_TRUE(big.fields[0].bZeroTail);
    const RecordResult after = host.record(FAE_MODE_NEXT);
    EXPECT_EQ(after.str(), "1=after|2=y");
    ASSERT_FALSE(after.fields.empty());
    EXPECT_TRUE(after.fields[0].bZeroTail);
}

TEST(Failures, MemoryForTheContext) {
    NEEDS_FAULTS();
    TempFile f("a,b\r\nc,d\r\n");
    for (const int16_t wLine : {693, 698}) {
        SCOPED_TRACE(wLine);
        EngineHost host(f.path());
        void* const earlier = reinterpret_cast<void*>(0x5);
        host.inst.lpContext = earlier;
        InjectedFault fault;
        // The context's block is the first allocation, the field buffer's
        // the second.
        fault.arm(PLATFORM_FAULT_ALLOC, wLine == 693 ? 1 : 2, ERR_NOT_ENOUGH_MEMORY);
        clearReports();
        QuietDialogs quiet;
        EXPECT_EQ(host.initialize(), memFullErr);
        EXPECT_EQ(host.inst.lpContext, earlier);
        const RecordedReport rep = onlyReport();
        EXPECT_EQ(rep.report.lKind, 2);
        EXPECT_EQ(rep.report.lSourceLine, wLine);
        host.inst.lpContext = nullptr;
        // Recognition fails the same way and cleans up.
        fault.arm(PLATFORM_FAULT_ALLOC, wLine == 693 ? 1 : 2, ERR_NOT_ENOUGH_MEMORY);
        EXPECT_EQ(recognize(f.path()), memFullErr);
        EXPECT_EQ(onlyReport().report.lSourceLine, wLine);
    }
}

TEST(Failures, MemoryForTheFileRecord) {
    NEEDS_FAULTS();
    TempFile f("a,b\r\nc,d\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_ALLOC, 1, ERR_NOT_ENOUGH_MEMORY);
    clearReports();
    QuietDialogs quiet;
    EXPECT_EQ(host.open(), memFullErr);
    const RecordedReport rep = onlyReport();
    EXPECT_EQ(rep.report.lKind, 2);
    EXPECT_EQ(rep.report.lSourceLine, 817);
    EXPECT_NE(host.inst.lpContext, nullptr);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=a|2=b");
}

TEST(Failures, FormatListThatCannotGrow) {
    NEEDS_FAULTS();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    auto* p = static_cast<uint32_t*>(GlobalLock(h));
    *p = 0;
    GlobalUnlock(h);
    FaeInstance inst{};
    void* slot = h;
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_REALLOC, 2, ERR_NOT_ENOUGH_MEMORY);
    clearReports();
    QuietDialogs quiet;
    EXPECT_EQ(EngineApi::get().getFormatList(&inst, 0, &slot), memFullErr);
    EXPECT_EQ(slot, h) << "the host's handle is left as it was";
    const RecordedReport rep = onlyReport();
    EXPECT_EQ(rep.report.lKind, 2);
    EXPECT_EQ(rep.report.lSourceLine, 467);
    GlobalFree(h);
}

namespace {

// The host's one name for the row of names, given once per call.
FieldInfo g_name;
bool g_bNameGiven = false;

int16_t FAE_CALL supplyOneName(FieldInfo** lppInfo, int32_t) {
    if (g_bNameGiven)
        return END_OF_RECORD;
    g_bNameGiven = true;
    *lppInfo = &g_name;
    return 0;
}

// A host opened for writing whose row of names is the one name szName,
// taken to be in code page wCodePage; the name's FieldInfo is g_name.
void openForOneName(EngineHost& host, int16_t wCodePage, const char* szName) {
    ASSERT_EQ(host.initialize(FAE_DIRECTION_WRITE), 0);
    ASSERT_EQ(host.open(), 0);
    g_name = FieldInfo{};
    g_name.wFieldNum = 1;
    g_name.wCodePage = wCodePage;
    std::strcpy(g_name.szName, szName);
    host.map.wNamesInFirstRow = 1;
}

} // namespace

// No memory to make a code page is no unknown code page: the row of names
// is not written as a 7-bit copy with code page 1 and success, the call
// fails with memFullErr. Code pages are made on first use, so the test
// takes the first of a few that this process has not made yet.
TEST(Failures, MemoryForACodePageIsNoUnknownCodePage) {
    NEEDS_FAULTS();
    bool bFailed = false;
    for (const int16_t wCodePage : {1257, 1256, 1255, 1254, 1253, 1251, 1250, 866, 865, 863, 861,
                                    860, 857, 855, 852, 775, 737, 437}) {
        SCOPED_TRACE(wCodePage);
        TempFile f("");
        EngineHost host(f.path(), FAE_FORMAT_CSVD);
        ASSERT_NO_FATAL_FAILURE(openForOneName(host, wCodePage, "Name"));
        const FieldInfo* lpInfo = &g_name;
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_CODEPAGE, 1, ERR_NOT_ENOUGH_MEMORY);
        clearReports();
        g_bNameGiven = false;
        const int16_t status = host.api().putMapInfo(&host.inst, supplyOneName, &host.map);
        if (status == 0) {
            // The page was made before: no memory was needed.
            EXPECT_EQ(lpInfo->wCodePage, wCodePage);
            EXPECT_TRUE(takeReports().empty());
            continue;
        }
        EXPECT_EQ(status, memFullErr);
        EXPECT_NE(lpInfo->wCodePage, 1) << "taken for an unknown code page";
        const RecordedReport rep = onlyReport();
        EXPECT_EQ(rep.report.lKind, 2);
        EXPECT_EQ(rep.report.lStatus, memFullErr);
        EXPECT_EQ(rep.report.lSourceLine, 1218);
        EXPECT_STREQ(rep.szSourceFile, "delimfae");
        // With memory the page is made and the row written.
        g_bNameGiven = false;
        EXPECT_EQ(host.api().putMapInfo(&host.inst, supplyOneName, &host.map), 0);
        EXPECT_EQ(lpInfo->wCodePage, wCodePage);
        EXPECT_EQ(host.close(), 0);
        EXPECT_EQ(f.contents(), "\"Name\"\r\n");
        bFailed = true;
        break;
    }
    EXPECT_TRUE(bFailed) << "every code page tried was made already";
}

// The C library answers a conversion that it cannot load for want of
// memory as one it does not offer. A code page looked for at that moment is
// no unknown code page: the row of names is not written as a 7-bit copy
// with code page 1, neither by that export nor by a later one. The test
// takes the first of a few code pages this process has not made yet.
TEST(Failures, ACodePageThatCouldNotBeLoadedIsNoUnknownCodePage) {
    NEEDS_FAULTS();
    const char szStrasse[] = "Stra\xDF"
                             "e"; // code page 1252
    bool bFired = false;
    for (const int16_t wCodePage : {437, 737, 775,  852,  855,  857,  860,  861,  863,  865,
                                    869, 874, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258}) {
        SCOPED_TRACE(wCodePage);
        for (int nCall = 0; nCall < 2; ++nCall) {
            TempFile f("");
            EngineHost host(f.path(), FAE_FORMAT_CSVD);
            ASSERT_NO_FATAL_FAILURE(openForOneName(host, wCodePage, szStrasse));
            const FieldInfo* lpInfo = &g_name;
            InjectedFault fault;
            if (nCall == 0)
                fault.arm(PLATFORM_FAULT_ICONV_OPEN, 1, ERR_NOT_ENOUGH_MEMORY);
            clearReports();
            g_bNameGiven = false;
            EXPECT_EQ(host.api().putMapInfo(&host.inst, supplyOneName, &host.map), 0);
            if (nCall == 0 && platformTestFaultArmed(PLATFORM_FAULT_ICONV_OPEN))
                break; // made before: nothing was loaded
            bFired = true;
            EXPECT_EQ(lpInfo->wCodePage, wCodePage) << "taken for an unknown code page";
            EXPECT_TRUE(takeReports().empty());
            EXPECT_EQ(host.close(), 0);
            // The name as the code page writes it.
            WCHAR awWide[8];
            const int nWide = MultiByteToWideChar(1252, 0, szStrasse, 6, awWide, 8);
            char szWant[16] = {};
            const int nWant = WideCharToMultiByte(static_cast<UINT>(wCodePage), 0, awWide, nWide,
                                                  szWant, sizeof szWant, nullptr, nullptr);
            ASSERT_GT(nWant, 0);
            EXPECT_EQ(f.contents(),
                      "\"" + std::string(szWant, static_cast<size_t>(nWant)) + "\"\r\n");
        }
        if (bFired)
            break;
    }
    EXPECT_TRUE(bFired) << "every code page tried was made already";
}

// No memory for a new slot of the platform's handle table is no lack of
// handles: the open fails with memFullErr, not ERROR_TOO_MANY_OPEN_FILES
// (status 4). The table grows once its free slots are taken: files are
// held open until it must.
TEST(Failures, MemoryForAFileHandleIsNoLackOfHandles) {
    NEEDS_FAULTS();
    std::vector<std::unique_ptr<TempFile>> files;
    std::vector<std::unique_ptr<EngineHost>> held;
    InjectedFault fault;
    fault.arm(PLATFORM_FAULT_TABLE, 1, ERR_NOT_ENOUGH_MEMORY);
    clearReports();
    int16_t status = 0;
    while (status == 0 && held.size() < 5000) {
        // A file recognition takes (its last 4 bytes are only looked ahead
        // at), so that each one is held open until the table must grow.
        files.push_back(std::make_unique<TempFile>("a,b\r\n\r\n\r\n"));
        held.push_back(std::make_unique<EngineHost>(files.back()->path()));
        EngineHost& host = *held.back();
        status = host.initialize();
        if (status == 0)
            status = host.open();
    }
    EXPECT_EQ(status, memFullErr);
    const RecordedReport rep = onlyReport();
    EXPECT_EQ(rep.report.lKind, 1);
    EXPECT_EQ(rep.report.lStatus, memFullErr);
    EXPECT_EQ(rep.report.lSysError, ERR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(rep.report.lSourceLine, 817);
    EXPECT_EQ(std::string(rep.szFileName), files.back()->path());
}
