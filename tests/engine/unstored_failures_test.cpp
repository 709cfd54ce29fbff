// Failures the file record cannot hold: an operation that cannot lock its
// record stores nothing and only returns its failure. Each must still end
// the call with that failure, and leave no file held and nothing read
// wrongly. Also the seeks whose failure would shift what is read.
#include "engine_host.h"

#include "platform/testhooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

#define NEEDS_FAULTS()                                                                             \
    do {                                                                                           \
        if (!InjectedFault::supported())                                                           \
            GTEST_SKIP() << "this platform cannot be made to fail";                                \
    } while (0)

constexpr uint32_t ERR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERR_INVALID_PARAMETER = 87;

// True when no handle of the engine holds the file: an opener that shares
// nothing is let in.
bool notHeld(const std::string& path) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// One import under a lock fault: each export answers its success or the
// memory failure; after a failure the host aborts. The records read when
// nothing failed.
Rows importUnderFault(const std::string& path, bool* lpFailed) {
    EngineHost host(path);
    Rows rows;
    *lpFailed = false;
    auto ok = [&](int16_t status, int16_t wSuccess) {
        if (status == wSuccess)
            return true;
        EXPECT_EQ(status, memFullErr);
        *lpFailed = true;
        return false;
    };
    std::vector<FieldInfo> infos;
    if (!ok(recognize(path), 0) || !ok(host.initialize(), 0) || !ok(host.openForMap(), 0) ||
        !ok(host.mapInfo(false, &infos), 0) || !ok(host.close(), 0) || !ok(host.open(), 0))
        return rows;
    for (;;) {
        const RecordResult r = host.record(FAE_MODE_NEXT);
        if (r.status == END_OF_FILE)
            break;
        if (!ok(r.status, 0))
            return rows;
        rows.push_back(r.str());
    }
    if (ok(host.close(), 0))
        ok(host.terminate(), 0);
    return rows;
}

// The supplier of the export below: the fields "x" and "y", then the end
// of the record.
FieldValue g_fields[2];
FieldValue g_end;
int g_next = 0;

int16_t FAE_CALL supplyTwo(FieldValue** lppValue, int32_t, int32_t, int32_t) {
    if (g_next == 2) {
        g_end.wFieldNum = 3;
        *lppValue = &g_end;
        return END_OF_RECORD;
    }
    FieldValue& v = g_fields[g_next];
    v = FieldValue{};
    v.wFieldNum = static_cast<int16_t>(g_next + 1);
    v.wType = 1;
    v.lpText = g_next == 0 ? "x" : "y";
    v.lDataSize = 2;
    ++g_next;
    *lppValue = &v;
    return 0;
}

// One export of two records under a lock fault, as importUnderFault.
bool exportUnderFault(const std::string& path) {
    EngineHost host(path, FAE_FORMAT_CSVD);
    auto ok = [&](int16_t status) {
        if (status == 0)
            return true;
        EXPECT_EQ(status, memFullErr);
        return false;
    };
    if (!ok(host.initialize(FAE_DIRECTION_WRITE)) || !ok(host.open()))
        return false;
    for (int i = 0; i < 2; ++i) {
        g_next = 0;
        if (!ok(host.api().putRecord(&host.inst, supplyTwo)))
            return false;
    }
    return ok(host.close()) && ok(host.terminate());
}

} // namespace

TEST(Failures, FileRecordThatCannotBeLockedFailsTheCall) {
    NEEDS_FAULTS();
    TempFile f("a,b\r\nc,d\r\n");
    // Each lock in turn fails, until a whole import needs fewer locks; a
    // failed lock shows the memory layer's assertion.
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ASSERT_LT(nth, 500u);
        QuietDialogs quiet;
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_LOCK, nth, ERR_NOT_ENOUGH_MEMORY);
        bool bFailed = false;
        const Rows rows = importUnderFault(f.path(), &bFailed);
        if (!bFailed) {
            EXPECT_EQ(rows, (Rows{"1=a|2=b", "1=c|2=d"}));
        }
        EXPECT_TRUE(notHeld(f.path()));
        if (QuietDialogs::count() == 0) {
            EXPECT_FALSE(bFailed);
            break;
        }
    }
    takeReports();
}

TEST(Failures, SizeTakenButPositionNotRestored) {
    NEEDS_FAULTS();
    TempFile f("r1,a\r\nr2,b\r\n");
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    InjectedFault fault;
    // The size is taken by moving to the end and back: the third seek of
    // the open.
    fault.arm(PLATFORM_FAULT_SEEK, 3, ERR_INVALID_PARAMETER);
    clearReports();
    QuietDialogs quiet;
    EXPECT_EQ(host.open(), paramErr);
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.lKind, 1);
    EXPECT_EQ(reports[0].report.lSourceLine, 817);
    EXPECT_EQ(host.close(), 0);
    ASSERT_EQ(host.open(), 0);
    EXPECT_EQ(host.record(FAE_MODE_NEXT).str(), "1=r1|2=a");
}

TEST(Failures, StepBackAtTheRefill) {
    NEEDS_FAULTS();
    std::string bytes;
    for (int i = 0; bytes.size() < 40000; ++i)
        bytes += std::to_string(i) + ",abcdefgh\r\n";
    TempFile f(bytes);
    EngineHost host(f.path());
    ASSERT_EQ(host.initialize(), 0);
    ASSERT_EQ(host.open(), 0);
    InjectedFault fault;
    // After the open, the first refill asks for the position only; the
    // second moves back over the bytes not yet read, then asks.
    fault.arm(PLATFORM_FAULT_SEEK, 2, ERR_INVALID_PARAMETER);
    clearReports();
    QuietDialogs quiet;
    RecordResult r{};
    int n = 0;
    while ((r = host.record(FAE_MODE_NEXT)).status == 0) {
        // Every record read is whole: nothing was skipped.
        ASSERT_EQ(r.str(), "1=" + std::to_string(n) + "|2=abcdefgh");
        ++n;
    }
    EXPECT_EQ(r.status, paramErr);
    const auto reports = takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].report.lSourceLine, 1905);
    EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), "1=0|2=abcdefgh");
}

TEST(Failures, FileRecordThatCannotBeLockedFailsTheExport) {
    NEEDS_FAULTS();
    TempFile f("old contents");
    for (uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ASSERT_LT(nth, 500u);
        f.rewrite("old contents");
        QuietDialogs quiet;
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_LOCK, nth, ERR_NOT_ENOUGH_MEMORY);
        if (exportUnderFault(f.path())) {
            EXPECT_EQ(f.contents(), "\"x\",\"y\"\r\n\"x\",\"y\"\r\n");
        }
        EXPECT_TRUE(notHeld(f.path()) || !std::ifstream(f.path()));
        if (QuietDialogs::count() == 0)
            break;
    }
    takeReports();
}
