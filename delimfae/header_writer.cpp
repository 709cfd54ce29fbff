// header_writer.cpp - putMapInfoFAE: keeps the host's map information and,
// for an export that asks for it, writes the row of field names, each
// converted from the Windows code page into the code page its FieldInfo
// names.
#include "codepage/codepage.h"
#include "delimfae/filecheck.h"
#include "delimfae/frame.h"
#include "delimfae/linewriter.h"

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

// Converts the name in place into szName, with the room the field has: its
// bytes less one for the zero. A name that grows beyond that room is cut
// before the first character that does not fit whole: of the starts of the
// name (each ends at a character boundary, code page 1252 being single-byte)
// the longest that converts into the room is taken. Any other failure leaves
// in szName whatever the conversion wrote; only a want of memory ends the
// call, since the name would otherwise go out as a 7-bit copy as if its
// code page were unknown. Returns the converted length.
uint32_t convertName(FieldInfo& info) {
    char szLocal[256]; // the name as the host gave it
    const uint32_t uLen = boundedNameLength(info);
    std::memcpy(szLocal, info.szName, uLen);
    szLocal[uLen] = 0;
    constexpr uint32_t uRoom = sizeof info.szName - 1;
    int16_t wCodePage = info.wCodePage;
    uint32_t uDstLen = uRoom;
    auto convert = [&](uint32_t uTake) {
        wCodePage = info.wCodePage;
        uDstLen = uRoom;
        const int16_t wConverted =
            convertCodePage(szLocal, uTake, CPTOKEN_WINDOWS, info.szName, &uDstLen, &wCodePage);
        if (wConverted == memFullErr)
            failMemory(LINE_NAME_MEMORY);
        return wConverted;
    };
    int16_t wResult = convert(uLen);
    if (wResult == BUFFER_TOO_SMALL) {
        uint32_t uFits = 0, uTooLong = uLen;
        while (uTooLong - uFits > 1) {
            const uint32_t uMid = uFits + (uTooLong - uFits) / 2;
            (convert(uMid) == 0 ? uFits : uTooLong) = uMid;
        }
        wResult = convert(uFits);
    }
    info.wCodePage = wCodePage;
    if (wResult != 0)
        return static_cast<uint32_t>(strnlen(info.szName, uRoom));
    info.szName[uDstLen] = 0;
    return uDstLen;
}

void writeHeaderRow(FaeContext& ctx, SupplyFieldInfoProc lpfnSupplyFieldInfo) {
    if (!lpfnSupplyFieldInfo)
        return;
    withLineWriter(ctx, [&](auto& line) -> int16_t {
        FieldInfo* lpInfo = nullptr;
        for (;;) {
            const int16_t wResult = lpfnSupplyFieldInfo(&lpInfo, CPTOKEN_DOS);
            // A host that answers 0 without a FieldInfo has no more names.
            const bool bEnd = wResult == END_OF_RECORD || (wResult == 0 && !lpInfo);
            if (bEnd && line.column() != 0)
                line.endLine();
            if (bEnd || wResult != 0)
                return 0;

            const uint32_t uLen = convertName(*lpInfo);
            line.padTo(lpInfo->wFieldNum);
            // The converted name, zero-terminated, goes through the field
            // buffer, whose capacity always holds a name.
            char* lpCopy = ctx.field.buf.lpData;
            std::memcpy(lpCopy, lpInfo->szName, uLen);
            lpCopy[uLen] = 0;
            ctx.field.tail.touched(uLen + 1);
            line.putColumn(lpCopy);
        }
    });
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
