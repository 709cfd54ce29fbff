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

constexpr uint32_t ERR_INVALID_HANDLE = 6;
constexpr uint32_t ERR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERR_INVALID_PARAMETER = 87;

// The errors a lock may fail with, and the status each must end the call
// with where a file record failed to lock: a mapped code is negative, an
// error passed through is positive and must not be taken for a byte count
// or a position. (A block of the engine's own that cannot be locked ends
// the call with memFullErr whatever the error.)
struct LockError {
    uint32_t dwError;
    int16_t wStatus;
};
constexpr LockError kLockErrors[] = {{ERR_NOT_ENOUGH_MEMORY, memFullErr}, {ERR_INVALID_HANDLE, 6}};

// Rows "n,some text n" of about size bytes.
std::string numberedRows(size_t size, Rows* lpRows) {
    std::string s;
    for (int i = 0; s.size() < size; ++i) {
        s += std::to_string(i) + ",some text " + std::to_string(i) + "\r\n";
        lpRows->push_back("1=" + std::to_string(i) + "|2=some text " + std::to_string(i));
    }
    return s;
}

// One import under a lock fault: each export answers its success or the
// lock's failure; after a failure the host aborts. The records read when
// nothing failed.
Rows importUnderFault(const std::string& path, int16_t wFailure, bool* lpFailed) {
    EngineHost host(path);
    Rows rows;
    *lpFailed = false;
    auto ok = [&](int16_t status, int16_t wSuccess) {
        if (status == wSuccess)
            return true;
        EXPECT_TRUE(status == wFailure || status == memFullErr) << status;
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

// One export of n records under a lock fault, as importUnderFault.
bool exportUnderFault(const std::string& path, int nRecords, int16_t wFailure) {
    EngineHost host(path, FAE_FORMAT_CSVD);
    auto ok = [&](int16_t status) {
        if (status == 0)
            return true;
        EXPECT_TRUE(status == wFailure || status == memFullErr) << status;
        return false;
    };
    if (!ok(host.initialize(FAE_DIRECTION_WRITE)) || !ok(host.open()))
        return false;
    for (int i = 0; i < nRecords; ++i) {
        g_next = 0;
        if (!ok(host.api().putRecord(&host.inst, supplyTwo)))
            return false;
    }
    return ok(host.close()) && ok(host.terminate());
}

} // namespace

TEST(Failures, FileRecordThatCannotBeLockedFailsTheCall) {
    NEEDS_FAULTS();
    Rows big;
    const struct {
        const char* name;
        std::string bytes;
        Rows rows;
    } files[] = {
        {"two rows", "a,b\r\nc,d\r\n", {"1=a|2=b", "1=c|2=d"}},
        {"70 KB", numberedRows(70000, &big), big},
    };
    for (const auto& file : files) {
        for (const LockError& e : kLockErrors) {
            SCOPED_TRACE(std::string(file.name) + ", error " + std::to_string(e.dwError));
            TempFile f(file.bytes);
            // Each lock in turn fails, until a whole import needs fewer
            // locks; a failed lock shows the memory layer's assertion.
            for (uint32_t nth = 1;; ++nth) {
                SCOPED_TRACE(nth);
                ASSERT_LT(nth, 500u);
                QuietDialogs quiet;
                InjectedFault fault;
                fault.arm(PLATFORM_FAULT_LOCK, nth, e.dwError);
                bool bFailed = false;
                const Rows rows = importUnderFault(f.path(), e.wStatus, &bFailed);
                if (!bFailed) {
                    ASSERT_EQ(rows, file.rows);
                }
                EXPECT_TRUE(notHeld(f.path()));
                if (QuietDialogs::count() == 0) {
                    EXPECT_FALSE(bFailed);
                    break;
                }
            }
        }
    }
    takeReports();
}

// A failed position query in a refill: the call fails with its report,
// rather than the block being placed wrongly (the progress of every
// record at 100 from the first one on).
TEST(Failures, PositionQueryAtTheRefill) {
    NEEDS_FAULTS();
    Rows rows;
    TempFile f(numberedRows(40000, &rows));
    // The first refill asks for the position only; the second moves back
    // over the bytes not yet read, then asks.
    for (const uint32_t nth : {1u, 3u}) {
        SCOPED_TRACE(nth);
        EngineHost host(f.path());
        ASSERT_EQ(host.initialize(), 0);
        ASSERT_EQ(host.open(), 0);
        InjectedFault fault;
        fault.arm(PLATFORM_FAULT_SEEK, nth, ERR_INVALID_PARAMETER);
        clearReports();
        RecordResult r{};
        size_t n = 0;
        while ((r = host.record(FAE_MODE_NEXT)).status == 0) {
            ASSERT_LT(n, rows.size());
            ASSERT_EQ(r.str(), rows[n]);
            ASSERT_LT(r.wPercent, 100);
            ++n;
        }
        EXPECT_EQ(r.status, paramErr);
        EXPECT_EQ(n == 0, nth == 1);
        expectOneFileReport(paramErr, 1905, f.path());
        EXPECT_EQ(host.record(FAE_MODE_FIRST).str(), rows[0]);
    }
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
    // Two records, and enough for three full buffers.
    for (const int nRecords : {2, 10000}) {
        std::string expected;
        for (int i = 0; i < nRecords; ++i)
            expected += "\"x\",\"y\"\r\n";
        for (const LockError& e : kLockErrors) {
            SCOPED_TRACE(std::to_string(nRecords) + " records, error " + std::to_string(e.dwError));
            TempFile f("old contents");
            for (uint32_t nth = 1;; ++nth) {
                SCOPED_TRACE(nth);
                ASSERT_LT(nth, 500u);
                f.rewrite("old contents");
                QuietDialogs quiet;
                InjectedFault fault;
                fault.arm(PLATFORM_FAULT_LOCK, nth, e.dwError);
                if (exportUnderFault(f.path(), nRecords, e.wStatus)) {
                    ASSERT_EQ(f.contents(), expected);
                }
                EXPECT_TRUE(notHeld(f.path()) || !std::ifstream(f.path()));
                if (QuietDialogs::count() == 0)
                    break;
            }
        }
    }
    takeReports();
}
