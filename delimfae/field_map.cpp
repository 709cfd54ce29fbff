// field_map.cpp - getMapInfoFAE: the fields of a file, named from its first
// row or generated, and the whole-file statistics behind them.
#include "delimfae/context.h"
#include "delimfae/frame.h"
#include "delimfae/module.h"
#include "delimfae/stringtable.h"
#include "delimfae/tokenizer.h"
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
    if (lpfnReceive)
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

// The names of the first row, empty ones included; answers their number.
int16_t readFieldNames(ReceiveFieldInfoProc lpfnReceive) {
    tsRewind(curContext->stream);
    int16_t wFieldNum = 0;
    uint32_t lLen = 0;
    while (getField(&lLen) == 0)
        reportField(lpfnReceive, ++wFieldNum, curContext->fieldBuf.lpData);
    return wFieldNum;
}

// Counts the rows with data and the largest number of fields in a row.
void scanFieldStats(FieldStats& stats) {
    stats = FieldStats{};
    tsRewind(curContext->stream);
    int32_t maxFields = 0;
    measureRows(&maxFields, &stats.lRecords);
    stats.wMaxFields = static_cast<int16_t>(std::min<int32_t>(maxFields, INT16_MAX));
    tsRewind(curContext->stream);
}

// Generated names for the fields after the ones the first row named.
void makeFieldNames(ReceiveFieldInfoProc lpfnReceive, int16_t wNamed) {
    scanFieldStats(curContext->fieldStats);
    char szPrefix[PREFIX_SIZE];
    if (LoadStringA(hModuleInstance, IDS_FIELD_PREFIX, szPrefix, sizeof szPrefix) <= 0)
        lstrcpynA(szPrefix, DEFAULT_PREFIX, sizeof szPrefix);
    for (int32_t n = wNamed + 1; n <= curContext->fieldStats.wMaxFields; ++n) {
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
    if (!lpMap)
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        setEngineValues(*lpMap);
        if (ctx.wDirection == FAE_DIRECTION_READ) {
            const int16_t wNamed =
                lpMap->wNamesInFirstRow ? readFieldNames(lpfnReceiveFieldInfo) : int16_t(0);
            makeFieldNames(lpfnReceiveFieldInfo, wNamed);
        }
        std::memcpy(&ctx.mapInfo, lpMap, sizeof ctx.mapInfo);
        return 0;
    });
}
