// field_map.cpp - getMapInfoFAE: the fields of a file, named from its first
// row or generated, and the whole-file statistics behind them.
#include "delimfae/context.h"
#include "delimfae/filecheck.h"
#include "delimfae/frame.h"
#include "delimfae/module.h"
#include "delimfae/reading/rowloop.h"
#include "delimfae/rowstats.h"
#include "delimfae/stringtable.h"
#include "delimfae/threads/mapchunks.h"
#include "delimfae/threads/recordpipe.h"
#include "platform/win32.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int PREFIX_SIZE = 64;
constexpr const char* DEFAULT_PREFIX = "Field";
constexpr uint32_t FIELD_INFO_DATA_SIZE = 256;

int16_t FAE_CALL copyFieldInfo(const FieldInfo* lpSource, FieldInfo* lpDest);

void initFieldInfo(FieldInfo& info, int16_t wFieldNum, const char* lpszName) {
    // The name may lie in the record being filled: take it first.
    char szName[FAE_MAX_NAME + 1];
    const size_t len = lpszName ? strnlen(lpszName, FAE_MAX_NAME) : 0;
    std::memcpy(szName, lpszName ? lpszName : "", len);
    szName[len] = 0;
    std::memset(&info, 0, sizeof info);
    info.wFieldNum = wFieldNum;
    info.wHostWord4 = 1;
    info.wType = 1;
    info.wCodePage = CPTOKEN_DOS;
    info.wHostWord12 = CPTOKEN_DOS;
    info.lDataSize = FIELD_INFO_DATA_SIZE;
    info.wHostWord28 = 1;
    std::memcpy(info.szName, szName, len + 1);
}

void reportField(ReceiveFieldInfoProc lpfnReceive, int16_t wFieldNum, const char* lpszName) {
    FieldInfo info;
    initFieldInfo(info, wFieldNum, lpszName);
    lpfnReceive(&info);
}

void setEngineValues(MapInfo& map) {
    map.wHostWord2 = 1;
    map.wHostWord4 = 1;
    map.wHostWord6 = 64;
    map.wHostWord8 = 1;
    map.wHostWord12 = 0;
    map.wHostWord14 = 7;
    map.wHostWord16 = 0;
    map.wHostWord18 = 1;
    map.lpfnCopyFieldInfo = copyFieldInfo;
    std::memset(map.abHostArea, 0, sizeof map.abHostArea);
}

// Each field of the first row, empty ones included, reported as a name.
struct NameReport {
    static constexpr bool kStoresText = true;
    static constexpr bool kWholeRows = false;

    FaeContext& ctx;
    ReceiveFieldInfoProc lpfnReceive;
    uint32_t lNamed = 0;

    void field(const char* lpText, uint32_t) {
        if (++lNamed > reading::MAX_FIELD_NUM)
            failTooManyFields(ctx.stream.hFsFile);
        reportField(lpfnReceive, static_cast<int16_t>(lNamed), lpText);
    }
    // The first row is all: the reading stops at its end.
    bool rowEnd(uint32_t) { return false; }
    bool rowPassedOver(uint32_t) { return false; }
    void blanksDropped() {}
};

// The names of the first row; answers their number.
int16_t readFieldNames(FaeContext& ctx, ReceiveFieldInfoProc lpfnReceive) {
    tsRewind(ctx.stream);
    NameReport names{ctx, lpfnReceive};
    reading::Reader r = readerOf(ctx);
    reading::readRows(r, names);
    return static_cast<int16_t>(names.lNamed);
}

// The one-thread scan's sink: a type of this file's own, so that its row
// loop goes into the scan as it did before the map had threads.
struct ScanRows : RowStats {};

// Counts the rows with data and the largest number of fields in a row, and
// makes the record index anew from them.
void scanFieldStats(FaeContext& ctx) {
    FieldStats& stats = ctx.fieldStats;
    RecordIndex& x = ctx.index;
    stats = FieldStats{};
    tsRewind(ctx.stream);
    ixReset(x);
    // Without an open file there is nothing to index.
    const bool bIndexed = ctx.stream.hFsFile != nullptr;
    if (!bIndexed)
        x.bStamped = 0;
    // Without an index the count goes down from the top of its range.
    const uint32_t lFirst = bIndexed ? x.lStep : UINT32_MAX;
    ScanRows rows{{ctx, lFirst, lFirst}};
    if (!bIndexed || !mapInChunks(ctx, rows)) {
        reading::Reader r = readerOf(ctx);
        while (reading::readRows(r, rows) == END_OF_RECORD)
            rows.indexRow();
    }
    stats.lRecords = rows.rowsWithText();
    stats.wMaxFields = static_cast<int16_t>(rows.lMaxFields);
    if (bIndexed) {
        x.lRows = stats.lRecords;
        x.bComplete = 1;
    }
    tsRewind(ctx.stream);
    ixAtTop(x);
}

// Generated names for the fields after the ones the first row named.
void makeFieldNames(FaeContext& ctx, ReceiveFieldInfoProc lpfnReceive, int16_t wNamed) {
    scanFieldStats(ctx);
    char szPrefix[PREFIX_SIZE];
    if (LoadStringA(hModuleInstance, IDS_FIELD_PREFIX, szPrefix, sizeof szPrefix) <= 0)
        lstrcpynA(szPrefix, DEFAULT_PREFIX, sizeof szPrefix);
    for (int32_t n = wNamed + 1; n <= ctx.fieldStats.wMaxFields; ++n) {
        char szName[PREFIX_SIZE + 16];
        wsprintfA(szName, "%s %d", szPrefix, static_cast<int>(n));
        reportField(lpfnReceive, static_cast<int16_t>(n), szName);
    }
}

// Offered to the host in MapInfo.lpfnCopyFieldInfo; needs no context.
int16_t FAE_CALL copyFieldInfo(const FieldInfo* lpSource, FieldInfo* lpDest) {
    if (!lpSource || !lpDest)
        return paramErr;
    const int16_t wHostWord4 = lpSource->wHostWord4;
    initFieldInfo(*lpDest, lpSource->wFieldNum, lpSource->szName);
    lpDest->wHostWord4 = wHostWord4;
    return 0;
}

} // namespace

extern "C" int16_t FAE_CALL getMapInfoFAE(FaeInstance* lpInst,
                                          ReceiveFieldInfoProc lpfnReceiveFieldInfo,
                                          MapInfo* lpMap) {
    // Without a callback the map could not be told: nothing is read.
    if (!lpMap || !lpfnReceiveFieldInfo)
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        setEngineValues(*lpMap);
        if (ctx.wDirection == FAE_DIRECTION_READ) {
            pipeHandBack(ctx);
            ctx.index.bCursorKnown = 0;
            const int16_t wNamed =
                lpMap->wNamesInFirstRow ? readFieldNames(ctx, lpfnReceiveFieldInfo) : int16_t(0);
            makeFieldNames(ctx, lpfnReceiveFieldInfo, wNamed);
        }
        std::memcpy(&ctx.mapInfo, lpMap, sizeof ctx.mapInfo);
        return 0;
    });
}
