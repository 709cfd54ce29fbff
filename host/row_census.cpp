// row_census.cpp - the rows of a DOS file counted by a whole-row sink of
// the reading core.
#include "host/row_census.h"

#include "host/core_file.h"
#include "host/failure.h"
#include "host/records.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Each row's measure, and where the first of each kind the summary names
// begins (as file offsets: their lines are counted afterwards).
struct Census {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;
    static constexpr uint64_t kNone = UINT64_MAX;

    RowCounts counts;
    uint32_t lRowStart = 0; // the row being read begins here
    bool bRowBlanks = false;
    uint64_t nPassedOverAt = kNone;
    uint64_t nBlankCutAt = kNone;
    uint64_t nWideAt = kNone;

    bool rowEnd(uint32_t lFields, uint32_t lNextPos) {
        ++counts.nDataRows;
        measure(lFields, true, lNextPos);
        return true;
    }
    bool rowPassedOver(uint32_t lFields, uint32_t lNextPos) {
        ++counts.nPassedOver;
        if (nPassedOverAt == kNone)
            nPassedOverAt = lRowStart;
        measure(lFields, false, lNextPos);
        return true;
    }
    void blanksDropped() {
        ++counts.nBlankCut;
        if (nBlankCutAt == kNone)
            nBlankCutAt = lRowStart;
    }

    void measure(uint32_t lFields, bool bData, uint32_t lNextPos) {
        ++counts.nRows;
        if (lFields > counts.nMaxFields)
            counts.nMaxFields = lFields;
        if (lFields > kMaxFields && nWideAt == kNone) {
            nWideAt = lRowStart;
            counts.nWideRowRecord = bData ? counts.nDataRows : 0;
            counts.nWideRowFields = lFields;
        }
        lRowStart = lNextPos;
    }
};

// The first row's verdict, and nothing after it.
struct FirstRow {
    static constexpr bool kStoresText = false;
    static constexpr bool kWholeRows = true;
    bool bData = false;
    bool rowEnd(uint32_t, uint32_t) {
        bData = true;
        return false;
    }
    bool rowPassedOver(uint32_t, uint32_t) { return false; }
    void blanksDropped() {}
};

// Sets each line (from 1) at which an offset of wanted stands, in one
// reading of the file's start; an offset of kNone leaves its line 0.
void linesAt(const std::string& path, const std::string& shown,
             std::initializer_list<std::pair<uint64_t, uint64_t*>> wanted) {
    uint64_t nLast = 0;
    bool bAny = false;
    for (const auto& [nAt, lpLine] : wanted) {
        if (nAt != Census::kNone) {
            nLast = std::max(nLast, nAt);
            bAny = true;
        }
    }
    if (!bAny)
        return;
    reading::LineCounter lines;
    FileSource in(path, shown);
    std::vector<uint8_t> buf(1 << 16);
    uint64_t nPos = 0;
    while (nPos < nLast) {
        const size_t n = in.read(reinterpret_cast<char*>(buf.data()),
                                 static_cast<size_t>(std::min<uint64_t>(buf.size(), nLast - nPos)));
        if (n == 0)
            break;
        for (const auto& [nAt, lpLine] : wanted) {
            if (nAt != Census::kNone && nAt >= nPos && nAt < nPos + n) {
                reading::LineCounter upTo = lines;
                upTo.feed(buf.data(), nAt - nPos);
                *lpLine = upTo.lineEnds() + 1;
            }
        }
        lines.feed(buf.data(), n);
        nPos += n;
    }
    for (const auto& [nAt, lpLine] : wanted)
        if (nAt != Census::kNone && *lpLine == 0)
            *lpLine = lines.lineEnds() + 1;
}

} // namespace

RowCounts countRows(const std::string& path, const std::string& shown, bool bCommaMode,
                    const ByteProgress& progress) {
    Census census;
    {
        CoreFile file(path, shown, bCommaMode, progress);
        while (file.read(census) != END_OF_FILE) {
        }
    }
    RowCounts& c = census.counts;
    linesAt(path, shown,
            {{census.nPassedOverAt, &c.nFirstPassedOverLine},
             {census.nBlankCutAt, &c.nFirstBlankCutLine},
             {census.nWideAt, &c.nWideRowLine}});
    return c;
}

bool firstRowHasData(const std::string& path, const std::string& shown, bool bCommaMode) {
    CoreFile file(path, shown, bCommaMode);
    FirstRow first;
    file.read(first);
    return first.bData;
}
