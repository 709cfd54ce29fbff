// lifecycle.cpp - the exports that create the context, open and close its
// file and free it again.
#include "delimfae/context.h"
#include "delimfae/frame.h"
#include "delimfae/headerskip.h"
#include "delimfae/recognition.h"
#include "lib/ktsync/jumperrs.h"

namespace {

constexpr int16_t LINE_INIT_NOT_RECOGNIZED = 748;

bool namesAFile(const FileSpec* lpSpec) {
    return lpSpec && lpSpec->lpszFileName;
}

} // namespace

extern "C" int16_t FAE_CALL initializeFAE(FaeInstance* lpInst, FileSpec* lpSpec, int32_t lOption,
                                          int32_t lDirection) {
    const auto wDirection = static_cast<int16_t>(lDirection);
    // Only reading and writing are directions: any other value would have
    // the open replace the file like writing and never write it out.
    if (wDirection != FAE_DIRECTION_READ && wDirection != FAE_DIRECTION_WRITE)
        return paramErr;
    if (!lpInst || !lpSpec || (wDirection == FAE_DIRECTION_READ && !lpSpec->lpszFileName))
        return paramErr;
    return guardedCall([&]() -> int16_t {
        FaeContext* ctx = allocContext();
        curContext = ctx;
        lpInst->lpContext = ctx;
        ctx->wOption = static_cast<int16_t>(lOption);
        ctx->wDirection = wDirection;
        ctx->lFormat =
            wDirection == FAE_DIRECTION_READ ? sniffFormat(lpInst, *lpSpec) : lpSpec->lFormat;
        // Plain lines are read in the format the host asked for.
        if (ctx->lFormat == FAE_FORMAT_UNTX)
            ctx->lFormat = lpSpec->lFormat;
        setDelimMode();
        if (ctx->lFormat == 0) {
            reportFileError(NOT_RECOGNIZED, lpSpec->lpszFileName, kEngineModule,
                            LINE_INIT_NOT_RECOGNIZED);
            return NOT_RECOGNIZED;
        }
        return 0;
    });
}

extern "C" int16_t FAE_CALL openFileFAE(FaeInstance* lpInst, FileSpec* lpSpec, int32_t) {
    if (!namesAFile(lpSpec))
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        if (ctx.wDirection == FAE_DIRECTION_READ) {
            const int16_t status = openForReading(*lpSpec);
            if (status == 0 && ctx.mapInfo.wNamesInFirstRow)
                reading::skipHeaderRow(ctx);
            return status;
        }
        return openForWriting(*lpSpec);
    });
}

extern "C" int16_t FAE_CALL openFileForMapFAE(FaeInstance* lpInst, FileSpec* lpSpec) {
    if (!namesAFile(lpSpec))
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        if (ctx.wDirection == FAE_DIRECTION_READ)
            return openForReading(*lpSpec);
        return 0;
    });
}

extern "C" int16_t FAE_CALL closeFileFAE(FaeInstance* lpInst, int32_t, int32_t) {
    return contextCall(lpInst, [](FaeContext& ctx) -> int16_t {
        // With option 99 a written file stays open, its output pending.
        if (ctx.wDirection == FAE_DIRECTION_WRITE && ctx.wOption == FAE_OPTION_WRAP)
            return 0;
        return closeStream();
    });
}

extern "C" int16_t FAE_CALL terminateFAE(FaeInstance* lpInst) {
    if (!lpInst || !lpInst->lpContext)
        return 0;
    // A file still open is closed first, its pending output written, as
    // abortFAE does. A failure there is reported and returned like any
    // close, and the instance still ends: its file is closed and the
    // context freed, so that nothing is left held.
    return contextCall(lpInst, [&](FaeContext&) -> int16_t {
        int16_t status = 0;
        try {
            closeStream();
        } catch (const KtUnwind& unwind) {
            status = static_cast<int16_t>(unwind.lStatus);
            abandonStream();
        }
        dropContext(lpInst);
        return status;
    });
}

extern "C" int16_t FAE_CALL abortFAE(FaeInstance* lpInst) {
    return contextCall(lpInst, [&](FaeContext&) -> int16_t {
        closeStream(); // writes pending output, also with option 99
        dropContext(lpInst);
        return 0;
    });
}
