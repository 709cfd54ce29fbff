// recognition.cpp - the sniffing of a file's format and recognizeFileFAE.
#include "delimfae/recognition.h"

#include "delimfae/context.h"
#include "delimfae/filecheck.h"
#include "delimfae/frame.h"
#include "lib/ktio/fsfile.h"
#include "lib/ktsync/jumperrs.h"
#include "platform/leadbyte.h"

#include <algorithm>

namespace {

constexpr int16_t LINE_SAMPLE_READ = 534;
constexpr int16_t LINE_NOT_RECOGNIZED = 679;
// The last bytes of a sample serve only as look-ahead.
constexpr int32_t SAMPLE_LOOKAHEAD = 4;

bool isControl(uint8_t b) {
    return b <= 6 || (b >= 14 && b <= 31);
}

// Releases recognition's temporary context after a failure: closes the
// file when it was opened, then frees the context.
void discardTemporary(FaeContext* ctx) {
    if (!ctx)
        return;
    curContext = ctx;
    try {
        closeStream();
    } catch (...) {
        // Already failing; the first failure is the one answered. The file
        // is closed all the same, so that it is not left held.
        abandonStream();
    }
    freeContext(ctx);
    curContext = nullptr;
}

} // namespace

int scanSample(const uint8_t* lpBytes, int32_t lLen, int iDelim, int iQuote) {
    if (lLen <= 0)
        return 0;
    const LeadByteTable& lead = platformLeadBytes();
    bool quoted = false;
    int32_t lineDelims = 0;
    int32_t maxDelims = 0;
    int32_t lines = 0;
    for (int32_t i = 0; i < lLen; ++i) {
        const uint8_t b = lpBytes[i];
        if (lead.isLead(b)) {
            ++i; // a double-byte character is plain text
            continue;
        }
        if (isControl(b))
            return 0;
        if (iQuote && b == iQuote) {
            if (!quoted)
                quoted = true;
            else if (lpBytes[i + 1] == iQuote)
                ++i; // a doubled quote stays inside
            else
                quoted = false;
            continue;
        }
        if (quoted)
            continue;
        if (iDelim && b == iDelim) {
            ++lineDelims;
        } else if (b == '\r') {
            if (lpBytes[i + 1] == '\n')
                ++i;
            maxDelims = std::max(maxDelims, lineDelims);
            lineDelims = 0;
            ++lines;
        }
    }
    if (iDelim)
        return maxDelims >= 1 ? 1 : 0;
    return lines >= 1 ? 1 : 0;
}

uint32_t sniffFormat(FaeInstance*, const FileSpec& fileSpec) {
    TextStream& s = curContext->stream;
    if (openForReading(fileSpec) != 0)
        return 0;
    const uint32_t want = std::min(s.lFileSize, SNIFF_SAMPLE_SIZE);
    int32_t scanned = 0;
    if (want != 0) {
        // The stream's buffer holds the sample; nothing else reads it now.
        // A file shorter than its size at the open has changed under us.
        uint16_t got = 0;
        checkFileOp(s.hFsFile, fsreadcount(s.hFsFile, s.buffer, static_cast<uint16_t>(want), &got),
                    LINE_SAMPLE_READ);
        if (got != want)
            failFile(s.hFsFile, FILE_CHANGED, LINE_SAMPLE_READ);
        scanned = static_cast<int32_t>(got) - SAMPLE_LOOKAHEAD;
    }
    closeStream();
    if (scanned <= 0)
        return 0;
    if (scanSample(s.buffer, scanned, ',', '"'))
        return FAE_FORMAT_CSV;
    if (scanSample(s.buffer, scanned, '\t', 0))
        return FAE_FORMAT_TSV;
    if (scanSample(s.buffer, scanned, 0, 0))
        return FAE_FORMAT_UNTX;
    return 0;
}

extern "C" int16_t FAE_CALL recognizeFileFAE(FaeInstance* lpInst, RecognizeReply* lpReply) {
    if (!lpInst || !lpReply || !lpReply->lpFileSpec || !lpReply->lpFileSpec->lpszFileName)
        return paramErr;
    FaeContext* temp = nullptr;
    const int16_t status = guardedCall([&]() -> int16_t {
        temp = allocContext();
        curContext = temp;
        FileSpec& fileSpec = *lpReply->lpFileSpec;
        uint32_t format = sniffFormat(lpInst, fileSpec);
        // Plain lines are offered as tab-separated text, one field a line.
        if (format == FAE_FORMAT_UNTX)
            format = FAE_FORMAT_TSVD;
        int16_t result = 0;
        if (format != 0) {
            fileSpec.lFaeId = lpInst->lFaeId;
            fileSpec.lSignature = FAE_SIGNATURE;
            fileSpec.lFormat = format;
            fileSpec.lFormatFlags = FAE_FORMAT_FLAGS;
            fileSpec.lFormatFlagsEx = FAE_FORMAT_FLAGS_EX;
            lpReply->lFormat = format;
            lpReply->lFormatFlagsEx = fileSpec.lFormatFlagsEx;
        } else {
            reportFileError(NOT_RECOGNIZED, fileSpec.lpszFileName, kEngineModule,
                            LINE_NOT_RECOGNIZED);
            result = NOT_RECOGNIZED;
        }
        freeContext(temp);
        temp = nullptr;
        curContext = nullptr;
        return result;
    });
    // After a failure the file may still be open and the context allocated.
    discardTemporary(temp);
    curContext = nullptr;
    return status;
}
