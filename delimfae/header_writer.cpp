// header_writer.cpp - putMapInfoFAE: keeps the host's map information and,
// for an export that asks for it, writes the row of field names, each
// converted from the Windows code page into the code page its FieldInfo
// names.
#include "codepage/codepage.h"
#include "delimfae/filecheck.h"
#include "delimfae/frame.h"
#include "delimfae/linewriter.h"
#include "delimfae/quoting.h"

#include <algorithm>
#include <cstring>

namespace {

// A name occupies at most the host's szName field. One the host did not
// terminate there is taken without its last byte, so that the converted
// name and the zero a plain copy puts behind it stay inside the field.
uint32_t boundedNameLength(const FieldInfo& info) {
    const size_t uLen = strnlen(info.szName, sizeof info.szName);
    return static_cast<uint32_t>(std::min(uLen, sizeof info.szName - 1));
}

// A conversion that found no memory for its work or for a code page.
constexpr int16_t LINE_NAME_MEMORY = 1218;

// Converts the name in place; the result of the conversion does not
// matter: szName keeps whatever it wrote. Only a want of memory ends the
// call, since the name would otherwise go out as a 7-bit copy as if its
// code page were unknown. Returns the converted length.
uint32_t convertName(FieldInfo& info) {
    char szLocal[256]; // the name as the host gave it
    const uint32_t uLen = boundedNameLength(info);
    std::memcpy(szLocal, info.szName, uLen);
    szLocal[uLen] = 0;
    uint32_t uDstLen = uLen;
    int16_t wCodePage = info.wCodePage;
    if (convertCodePage(szLocal, uLen, CPTOKEN_WINDOWS, info.szName, &uDstLen, &wCodePage) ==
        memFullErr)
        failMemory(LINE_NAME_MEMORY);
    info.wCodePage = wCodePage;
    return static_cast<uint32_t>(strnlen(info.szName, uLen));
}

void writeHeaderRow(FaeContext& ctx, SupplyFieldInfoProc lpfnSupplyFieldInfo) {
    if (!lpfnSupplyFieldInfo)
        return;
    LineWriter line(ctx);
    FieldInfo* lpInfo = nullptr;
    for (;;) {
        const int16_t wResult = lpfnSupplyFieldInfo(&lpInfo, CPTOKEN_DOS);
        // A host that answers 0 without a FieldInfo has no more names.
        const bool bEnd = wResult == END_OF_RECORD || (wResult == 0 && !lpInfo);
        if (bEnd && line.column() != 0)
            line.endLine();
        if (bEnd || wResult != 0)
            return;

        const uint32_t uLen = convertName(*lpInfo);
        line.padTo(lpInfo->wFieldNum);
        // The converted name, zero-terminated, goes through the field
        // buffer, whose capacity always holds a name.
        char* lpCopy = ctx.fieldBuf.lpData;
        std::memcpy(lpCopy, lpInfo->szName, uLen);
        lpCopy[uLen] = 0;
        ctx.lFieldDirty = std::max(ctx.lFieldDirty, uLen + 1);
        const bool bQuote = line.commaMode() || needsQuotes(lpCopy, uLen);
        line.putColumn(lpCopy, bQuote);
    }
}

} // namespace

extern "C" int16_t FAE_CALL putMapInfoFAE(FaeInstance* lpInst,
                                          SupplyFieldInfoProc lpfnSupplyFieldInfo, MapInfo* lpMap) {
    if (!lpMap)
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        std::memcpy(&ctx.mapInfo, lpMap, sizeof ctx.mapInfo);
        if (ctx.wDirection != FAE_DIRECTION_WRITE || lpMap->wNamesInFirstRow == 0)
            return 0;
        if (!streamTakesLines(ctx))
            return paramErr;
        writeHeaderRow(ctx, lpfnSupplyFieldInfo);
        return 0;
    });
}
