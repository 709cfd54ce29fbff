// The table of reading cases through the reading core itself: each case
// alone and at every offset of a window, by the general rules alone and
// with the quick path, with a field sink and a whole-row sink on both
// scanners. The rows, the row ends, the rows passed over and the dropped
// blanks are the same on every path, and the quick path takes part of
// every case that does not end the file.
#include "core_reader.h"
#include "read_cases.h"

#include "delimfae/reading/cpu.h"
#include "delimfae/reading/switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The reading switches for one path, restored afterwards.
class Path {
  public:
    Path(bool bGeneral, bool bSse2) {
        reading::g_switches.bGeneralRulesOnly = bGeneral;
        reading::g_switches.bSse2Only = bSse2;
    }
    ~Path() {
        reading::g_switches.bGeneralRulesOnly = false;
        reading::g_switches.bSse2Only = false;
    }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
};

struct Expected {
    std::vector<std::string> rows;
    uint32_t nPassed;
    uint32_t nBlanks;
};

// Quick cuts that lie among the case's bytes.
size_t cutsWithin(size_t nStart, size_t nEnd) {
    return static_cast<size_t>(std::count_if(quickCuts().begin(), quickCuts().end(),
                                             [&](uint32_t p) { return p >= nStart && p < nEnd; }));
}

// Reads bytes on every path and checks each against e; answers the quick
// cuts among [nStart, nEnd) of the field sink and of the whole-row sink on
// the scanner the processor has.
std::pair<size_t, size_t> checkAllPaths(const std::string& bytes, bool bComma, const Expected& e,
                                        size_t nStart, size_t nEnd) {
    std::vector<uint32_t> rowEnds;
    // A reading of every field (stored texts or spans) against e; a reading
    // of whole rows has their number.
    const auto expectFields = [&](const CoreResult& r) {
        EXPECT_EQ(r.rows, e.rows);
        EXPECT_EQ(r.rowEnds, rowEnds);
        EXPECT_EQ(r.nPassed, e.nPassed);
        EXPECT_EQ(r.nBlanks, e.nBlanks);
        EXPECT_TRUE(r.bTextsTerminated);
    };
    const auto expectRows = [&](const CoreResult& r) {
        EXPECT_EQ(r.rows.size(), e.rows.size());
        EXPECT_EQ(r.rowEnds, rowEnds);
        EXPECT_EQ(r.nPassed, e.nPassed);
        EXPECT_EQ(r.nBlanks, e.nBlanks);
    };
    {
        Path general(true, false);
        const CoreResult fields = readCore(bytes, bComma, false);
        rowEnds = fields.rowEnds;
        expectFields(fields);
        const CoreResult rows = readCore(bytes, bComma, true);
        expectRows(rows);
        EXPECT_EQ(rows.nMaxFields, fields.nMaxFields);
        expectFields(readCoreSpans(bytes, bComma));
    }
    std::pair<size_t, size_t> cuts{0, 0};
    for (const bool bSse2 : {true, false}) {
        SCOPED_TRACE(bSse2 ? "SSE2 scanner" : "scanner of the processor");
        Path quick(false, bSse2);
        clearQuickCuts();
        expectFields(readCore(bytes, bComma, false));
        cuts.first = cutsWithin(nStart, nEnd);
        clearQuickCuts();
        expectFields(readCoreSpans(bytes, bComma));
        EXPECT_EQ(cutsWithin(nStart, nEnd), cuts.first) << "spans are cut as stored texts are";
        clearQuickCuts();
        expectRows(readCore(bytes, bComma, true));
        cuts.second = cutsWithin(nStart, nEnd);
    }
    return cuts;
}

} // namespace

TEST(CoreTable, EveryCaseAlone) {
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        checkAllPaths(c.bytes, c.bComma, {c.rows, c.nPassed, c.nBlanks}, 0, c.bytes.size());
    }
}

// Behind a plain row that puts the case at each offset of a window past
// the first, the quick path reaches it: the field sink and the whole-row
// sink both take some of the case's field or line ends on the quick path,
// for every case whose end is not the file's (the end of a file is the
// general rules' alone). Where the case leaves the plain shapes, the hand
// over keeps the rows as the general rules cut them.
TEST(CoreTable, EveryCaseAtEveryWindowOffsetReachesTheQuickPath) {
    for (const ReadCase& c : readCases()) {
        for (unsigned k = 0; k < kWindowOffsets; ++k) {
            SCOPED_TRACE(c.name + ", at offset " + std::to_string(k));
            const PlacedCase p = placeCase(c, k);
            const auto [fieldCuts, rowCuts] =
                checkAllPaths(p.bytes, c.bComma, {p.rows, c.nPassed, c.nBlanks}, p.nStart, p.nEnd);
            if (!c.bEndsFile) {
                EXPECT_GT(fieldCuts, 0u)
                    << "the record pass took all of the case by the general rules";
                EXPECT_GT(rowCuts, 0u) << "the field map took all of the case by the general rules";
            }
        }
    }
}

// A reading taken over at any field end inside a row (a stream of its own
// takes the block and the place, tsTakeBlock, and the row loop goes on in
// the row, readRowsOn) gives the rows one reading gives; on both paths.
TEST(CoreTable, EveryCaseTakenOverAtEveryFieldEnd) {
    size_t nTakenOver = 0;
    for (const bool bGeneral : {true, false}) {
        Path path(bGeneral, false);
        for (const ReadCase& c : readCases()) {
            for (const unsigned k : {0u, 7u, 31u}) {
                const PlacedCase p = placeCase(c, k);
                const CoreResult whole = readCore(p.bytes, c.bComma, false);
                for (const FieldBoundary& b : fieldBoundaries(p.bytes, c.bComma)) {
                    SCOPED_TRACE(c.name + ", at offset " + std::to_string(k) + ", taken over at " +
                                 std::to_string(b.lPos) + (bGeneral ? ", general rules" : ""));
                    const CoreResult taken = readCoreTakenOver(p.bytes, c.bComma, b);
                    ++nTakenOver;
                    EXPECT_EQ(taken.rows, p.rows);
                    EXPECT_EQ(taken.rowEnds, whole.rowEnds);
                    EXPECT_EQ(taken.nPassed, whole.nPassed);
                    EXPECT_EQ(taken.nBlanks, whole.nBlanks);
                }
            }
        }
    }
    EXPECT_GT(nTakenOver, 0u) << "no reading was taken over";
}

// Whole rows read from bytes lent to the stream (the field map's chunks)
// and then refilled from the file, the lent part ending anywhere.
TEST(CoreTable, EveryCaseReadFromLentBytesEndingAnywhere) {
    for (const ReadCase& c : readCases()) {
        const PlacedCase p = placeCase(c, 5);
        const CoreResult whole = readCore(p.bytes, c.bComma, true);
        for (uint32_t n = TS_REFILL_MARGIN; n <= p.bytes.size(); ++n) {
            SCOPED_TRACE(c.name + ", " + std::to_string(n) + " bytes lent");
            const CoreResult lent = readCoreLent(p.bytes, c.bComma, n);
            EXPECT_EQ(lent.rows.size(), whole.rows.size());
            EXPECT_EQ(lent.rowEnds, whole.rowEnds);
            EXPECT_EQ(lent.nPassed, whole.nPassed);
            EXPECT_EQ(lent.nBlanks, whole.nBlanks);
            EXPECT_EQ(lent.nMaxFields, whole.nMaxFields);
        }
    }
}
