// context.cpp - allocating and freeing the context, and binding its stream
// to a file for reading or writing.
#include "delimfae/context.h"

#include "delimfae/filecheck.h"
#include "delimfae/frame.h"
#include "delimfae/streamfile.h"
#include "delimfae/streamwrite.h"
#include "delimfae/threads/readthreads.h"
#include "lib/ktio/fsfile.h"
#include "lib/ktsync/jumperrs.h"

#include <cstring>

namespace {

constexpr int16_t LINE_ALLOC_CONTEXT = 693;
constexpr int16_t LINE_ALLOC_FIELDBUF = 698;
constexpr int16_t LINE_OPEN_READ = 817;
constexpr int16_t LINE_DELETE = 843;
constexpr int16_t LINE_CREATE = 845;
constexpr int16_t LINE_OPEN_WRITE = 848;
constexpr int16_t LINE_CLOSE = 907;
constexpr int16_t LINE_FIELD_GROW = 1287;

// The values the engine gives every FsFile record it creates.
constexpr int16_t FS_TAG_A = 0;
constexpr int32_t FS_TAG_B = 0;
constexpr int32_t FS_TAG_D = 0;
constexpr int16_t FS_TAG_C = 1001;

// A new file record for the stream. A file still open is closed first, its
// pending output written (a failure there ends the call), so that a second
// open loses no output and leaves no file held; after a failed open the
// record alone goes.
MemHandle newFileRecord(const FileSpec& fileSpec, int16_t wLine) {
    TextStream& s = curContext->stream;
    if (s.hFsFile)
        closeStream();
    tsInit(s, &kFsStreamIo);
    const MemHandle h = fsnew(fileSpec.lpszFileName, FS_TAG_A, FS_TAG_B, FS_TAG_D, FS_TAG_C);
    s.hFsFile = h;
    checkMemHandle(h, &jumpGuard, kEngineModule, wLine);
    return h;
}

// After the field buffer grew: a block that could not be had fails the
// call (memory check line 1287).
void checkFieldGrowth(GrowBuffer& buf) {
    checkMemHandle(buf.hBlock, &jumpGuard, kEngineModule, LINE_FIELD_GROW);
}

} // namespace

FaeContext* allocContext() {
    const MemHandle h = memnew(static_cast<int32_t>(sizeof(FaeContext)));
    checkMemHandle(h, &jumpGuard, kEngineModule, LINE_ALLOC_CONTEXT);
    auto* ctx = static_cast<FaeContext*>(memlock(h));
    // A block that was allocated but cannot be locked is a memory failure too.
    if (!ctx) {
        memfree(h);
        failMemory(LINE_ALLOC_CONTEXT);
    }
    std::memset(ctx, 0, sizeof *ctx);
    ctx->hSelf = h;
    ixReset(ctx->index);
    ctx->field.checkGrown = checkFieldGrowth;
    GrowBuffer& buf = ctx->field.buf;
    try {
        gbinit(&buf, static_cast<int32_t>(FIELD_BUF_SIZE));
        checkMemHandle(buf.hBlock, &jumpGuard, kEngineModule, LINE_ALLOC_FIELDBUF);
        if (!buf.lpData)
            failMemory(LINE_ALLOC_FIELDBUF);
    } catch (...) {
        // The context is of no use without its field buffer.
        freeContext(ctx);
        throw;
    }
    // A new block's bytes are not cleared; the tokenizer counts on zeros.
    std::memset(buf.lpData, 0, buf.lCapacity);
    return ctx;
}

void freeContext(FaeContext* ctx) {
    if (!ctx)
        return;
    // A file record whose file never opened holds no system handle; it goes
    // with the context.
    TextStream& s = ctx->stream;
    if (s.hFsFile && s.lOpenState == TS_NEVER_OPENED) {
        fsdispose(static_cast<MemHandle>(s.hFsFile));
        s.hFsFile = nullptr;
    }
    rtEnd(*ctx);
    gbrelease(&ctx->field.buf);
    ixRelease(ctx->index);
    memfree(ctx->hSelf);
}

void dropContext(FaeInstance* lpInst) {
    freeContext(curContext);
    curContext = nullptr;
    lpInst->lpContext = nullptr;
}

void setDelimMode() {
    FaeContext& ctx = *curContext;
    ctx.wDelimMode = (ctx.lFormat == FAE_FORMAT_CSV || ctx.lFormat == FAE_FORMAT_CSVD) ? 1 : 0;
}

int16_t openForReading(const FileSpec& fileSpec) {
    TextStream& s = curContext->stream;
    const MemHandle h = newFileRecord(fileSpec, LINE_OPEN_READ);
    // A file that reading threads may read is opened sharing reading (and
    // reading only), so that each worker can open a handle of its own.
    const uint32_t lWorkers = rtPlan(s, fileSpec.lpszFileName);
    const int16_t status = fsopen(h, lWorkers != 0 ? FS_MODE_SHARED_READ : FS_MODE_READ);
    checkFileOp(h, status, LINE_OPEN_READ);
    s.lOpenState = TS_OPEN_READ;
    // Taking the size moves the file's position and back; should the move
    // back fail, reading would start at the end and find the file empty. A
    // file of 4 GiB or more is refused here (FILE_TOO_LARGE): its offsets
    // do not fit the 32 bits of the stream and of the host's progress. A
    // file refused here is closed again, so that the stream is left with
    // nothing to read rather than with a file whose size it does not know.
    s.lFileSize = fsgeteof(h);
    try {
        checkFileQuery(h, LINE_OPEN_READ);
    } catch (const KtUnwind&) {
        abandonStream();
        throw;
    }
    ixFileOpened(curContext->index, s, curContext->wDelimMode);
    rtCreate(*curContext, lWorkers);
    return status;
}

int16_t openForWriting(const FileSpec& fileSpec) {
    FaeContext& ctx = *curContext;
    TextStream& s = ctx.stream;
    const MemHandle h = newFileRecord(fileSpec, LINE_DELETE);
    const int16_t wDeleted = fsdelete(h);
    if (wDeleted != fnfErr) // a missing file is what we want
        checkFileOp(h, wDeleted, LINE_DELETE);
    checkFileOp(h, fscreate(h, 0, 0), LINE_CREATE);
    const int16_t status = fsopen(h, FS_MODE_SHARED_RW);
    checkFileOp(h, status, LINE_OPEN_WRITE);
    s.lOpenState = TS_OPEN_WRITE;
    ctx.lFormat = fileSpec.lFormat;
    setDelimMode();
    return status;
}

namespace {

bool fileWasOpened(const TextStream& s) {
    return s.hFsFile && s.lOpenState != TS_CLOSED && s.lOpenState != TS_NEVER_OPENED;
}

// Releases the stream's file record, if any, and leaves the stream closed,
// with nothing left to read.
void disposeStreamRecord(TextStream& s) {
    ixStreamClosed(curContext->index);
    if (s.hFsFile && s.lOpenState != TS_CLOSED)
        fsdispose(static_cast<MemHandle>(s.hFsFile));
    s.hFsFile = nullptr;
    s.lOpenState = TS_CLOSED;
    tsDetach(s);
}

} // namespace

int16_t closeStream() {
    FaeContext& ctx = *curContext;
    TextStream& s = ctx.stream;
    // The reading threads end first: their handles are on the file.
    rtEnd(ctx);
    if (ctx.wDirection == FAE_DIRECTION_WRITE && s.lOpenState == TS_OPEN_WRITE)
        tsFlush(s);
    int16_t status = 0;
    // Only a file that was opened is closed; after a failed open the record
    // alone is released.
    if (fileWasOpened(s)) {
        const auto h = static_cast<MemHandle>(s.hFsFile);
        status = fsclose(h);
        checkFileOp(h, status, LINE_CLOSE);
    }
    disposeStreamRecord(s);
    return status;
}

void abandonStream() {
    TextStream& s = curContext->stream;
    rtEnd(*curContext);
    if (fileWasOpened(s))
        fsclose(static_cast<MemHandle>(s.hFsFile));
    s.uwFill = 0;
    disposeStreamRecord(s);
}
