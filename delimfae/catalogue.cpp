// catalogue.cpp - the formats the engine offers, their descriptions and
// the (absent) default file.
#include "delimfae/guard.h"
#include "delimfae/module.h"
#include "delimfae/stringtable.h"
#include "lib/ktsync/jumperrs.h"
#include "lib/ktutil/ktmemw32.h"
#include "platform/win32.h"

#include <cstring>

namespace {

// One row per format offered. The list builder turns each row into a FormatDesc and appends it to
// the host's list, so the row order is the order of the records.
struct CatalogueEntry {
    uint32_t lFormat;
    UINT uPatterns;
    const char* lpszPatterns; // built-in text when the host's module lacks it
    UINT uExtension;
    const char* lpszExtension;
    UINT uName;
    int16_t wCheckLine; // memory check after appending the record
};

constexpr CatalogueEntry kCatalogue[] = {
    {FAE_FORMAT_CSVD, IDS_PATTERNS_CSV, "*.CSV;*.TXT", IDS_EXTENSION_CSV, "CSV", IDS_NAME_CSV, 442},
    {FAE_FORMAT_TSVD, IDS_PATTERNS_TSV, "*.TXT;*.TSV", IDS_EXTENSION_TSV, "TXT", IDS_NAME_TSV, 467},
};

constexpr int NAME_LOAD_SIZE = 256;

// Loads a string of the host's module, or copies the built-in text.
void loadOrDefault(HINSTANCE hModule, UINT uId, char* lpBuf, int iSize, const char* lpszDefault) {
    // LoadStringA gives 0 for a missing string and for an empty one, so both take the built-in
    // text. Either way the result is cut to iSize - 1 characters and terminated.
    if (LoadStringA(hModule, uId, lpBuf, iSize) <= 0)
        lstrcpynA(lpBuf, lpszDefault, iSize);
}

void fillFormatDesc(FormatDesc& desc, const FaeInstance& inst, const CatalogueEntry& entry) {
    // The record is later appended as raw bytes, so unused tails and padding must be zero rather
    // than stack contents.
    std::memset(&desc, 0, sizeof desc);
    desc.lFaeId = inst.lFaeId;
    desc.lSignature = FAE_SIGNATURE;
    desc.lFormat = entry.lFormat;
    desc.lFormatFlags = FAE_FORMAT_FLAGS;
    desc.lFormatFlagsEx = FAE_FORMAT_FLAGS_EX;
    const auto hRes = static_cast<HINSTANCE>(inst.hResModule);
    loadOrDefault(hRes, entry.uPatterns, desc.szPatterns, sizeof desc.szPatterns,
                  entry.lpszPatterns);
    loadOrDefault(hRes, entry.uExtension, desc.szExtension, sizeof desc.szExtension,
                  entry.lpszExtension);
    char szName[NAME_LOAD_SIZE] = {};
    // Unlike the patterns and extension, the name comes from the engine's own module and has no
    // built-in text: if the load fails, the zeroed szName leaves it empty.
    LoadStringA(hModuleInstance, entry.uName, szName, sizeof szName);
    lstrcpynA(desc.szName, szName, sizeof desc.szName);
}

// Accepts four codes although the catalogue lists only two: CSV shares its text with CSVD, and TSV
// with TSVD.
UINT descriptionId(uint32_t lFormat) {
    switch (lFormat) {
    case FAE_FORMAT_CSV:
    case FAE_FORMAT_CSVD:
        return IDS_DESC_CSV;
    case FAE_FORMAT_TSV:
    case FAE_FORMAT_TSVD:
        return IDS_DESC_TSV;
    default:
        return 0; // not in the table: an empty text
    }
}

} // namespace

extern "C" int16_t FAE_CALL getFormatListFAE(FaeInstance* lpInst, int32_t, void** lphFormatList) {
    if (!lpInst || !lphFormatList)
        return paramErr;
    return guardedCall([&]() -> int16_t {
        // Work on a local handle: the caller's variable is set only after both appends have passed
        // their checks.
        MemHandle h = *lphFormatList;
        for (const CatalogueEntry& entry : kCatalogue) {
            FormatDesc desc;
            fillFormatDesc(desc, *lpInst, entry);
            h = memappend(&desc, h, sizeof desc);
            checkMemHandle(h, &jumpGuard, kEngineModule, entry.wCheckLine);
        }
        *lphFormatList = h;
        return 0;
    });
}

extern "C" int16_t FAE_CALL getFormatDescFAE(int32_t, uint32_t lFormat, char* lpszBuf,
                                             int32_t lBufSize) {
    return guardedCall([&]() -> int16_t {
        if (!lpszBuf || lBufSize <= 0)
            return 0;
        // Terminate first, so that an id of 0, which loads nothing, still yields an empty text.
        lpszBuf[0] = 0;
        LoadStringA(hModuleInstance, descriptionId(lFormat), lpszBuf, lBufSize);
        return 0;
    });
}

// Both sizes are ignored, so a non-null buffer must hold at least one byte.
extern "C" int16_t FAE_CALL getDefaultFileFAE(int32_t, int32_t, char* lpszBuf3, int32_t,
                                              char* lpszBuf5, int32_t) {
    if (lpszBuf3)
        lpszBuf3[0] = 0;
    if (lpszBuf5)
        lpszBuf5[0] = 0;
    return 0;
}
