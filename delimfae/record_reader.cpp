// record_reader.cpp - getRecordFAE: positioning on a record in one of five
// modes and handing its non-empty fields to the host.
#include "delimfae/context.h"
#include "delimfae/frame.h"
#include "delimfae/quickfields.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t FULL_PERCENT = 100;

bool namesInFirstRow() {
    return curContext->mapInfo.wNamesInFirstRow != 0;
}

// Back to the first record: the top of the file, past the row of names.
void rewind() {
    tsRewind(curContext->stream);
    if (namesInFirstRow())
        skipHeaderRow();
}

// Skips up to lCount lines, fewer when the file ends first.
void skipLines(uint32_t lCount) {
    for (uint32_t i = 0; i < lCount; ++i) {
        if (skipLine() != 0)
            return;
    }
}

// The engine's FieldValue before a field's number, size and text are set.
constexpr FieldValue kFieldValue = [] {
    FieldValue v{};
    v.wHostWord4 = 1;
    v.wType = 1;
    v.wCodePage = CPTOKEN_DOS;
    v.wHostWord12 = 1;
    return v;
}();

// Hands one field to the host: its text stands zero-terminated at lpText.
[[gnu::always_inline]] inline void deliverField(const RecordRequest& req, int16_t wFieldNum,
                                                uint32_t lLen, const char* lpText) {
    FieldValue value = kFieldValue;
    value.wFieldNum = wFieldNum;
    value.lDataSize = lLen + 1;
    value.lpText = lpText;
    if (req.lpfnReceiveField)
        req.lpfnReceiveField(&value);
}

// pos * 100 / size, the quotient of the integer division, at most 100 (the
// file may have grown since it was measured). Worked out in double, where
// it is exact: 100 * pos (below 2^39) is exact, and a quotient below 128
// that is not a whole number lies at least 1 / size (more than 2^-32) short
// of the next one, far more than its rounding error (at most 2^-47). The
// 64-bit division would be a library call for every record.
int16_t percentOf(uint32_t pos, uint32_t size) {
    const double quotient = static_cast<double>(FULL_PERCENT) * pos / size;
    return static_cast<int16_t>(quotient >= FULL_PERCENT ? FULL_PERCENT
                                                         : static_cast<uint32_t>(quotient));
}

// Reads the next record with data from the current position; 0, or
// END_OF_FILE when none is left.
int16_t deliverRecord(RecordRequest& req) {
    FaeContext& ctx = *curContext;
    TextStream& s = ctx.stream;
    uint32_t delivered = 0;
    int16_t wFieldNum = 0;
    int16_t status;
    const cutting::Rules& rules = cutting::rulesOf(ctx);
    for (;;) {
        // The quick fields never grow the field buffer.
        const char* const lpText = ctx.fieldBuf.lpData;
        cutting::quickFields<true>(ctx, s, rules, [&](uint32_t lLen) {
            ++wFieldNum;
            if (lLen != 0) {
                deliverField(req, wFieldNum, lLen, lpText);
                ++delivered;
            }
        });
        uint32_t lLen = 0;
        status = cutting::cutField<true>(&lLen);
        if (status == 0) {
            ++wFieldNum;
            if (lLen != 0) {
                deliverField(req, wFieldNum, lLen, ctx.fieldBuf.lpData);
                ++delivered;
            }
            continue;
        }
        if (status == END_OF_RECORD && delivered == 0) {
            wFieldNum = 0; // a row without data is passed over
            continue;
        }
        break;
    }
    if (s.lFileSize != 0)
        req.wPercent = percentOf(tsBytePos(s), s.lFileSize);
    ++s.lRecord;
    return status == END_OF_RECORD ? 0 : END_OF_FILE;
}

int16_t getFirstRecord(RecordRequest& req) {
    rewind();
    const int16_t status = deliverRecord(req);
    curContext->stream.lRecord = 1;
    return status;
}

int16_t getNextRecord(RecordRequest& req) {
    // The row of names is passed over only where the stream still stands at
    // the top of the file (after getMapInfoFAE's rewind). openFileFAE and
    // the rewinding modes have passed it already, also with the counter at
    // 0; skipping again there would lose the first data row.
    const TextStream& s = curContext->stream;
    if (namesInFirstRow() && s.lRecord == 0 && tsBytePos(s) == 0 && s.lEofCount == 0)
        skipHeaderRow();
    const int16_t status = deliverRecord(req);
    if (status == END_OF_FILE && curContext->wOption == FAE_OPTION_WRAP)
        return getFirstRecord(req);
    return status;
}

int16_t getPreviousRecord(RecordRequest& req) {
    const int32_t target = curContext->stream.lRecord - 1;
    rewind();
    if (target < 1)
        return END_OF_FILE;
    skipLines(static_cast<uint32_t>(target - 1));
    const int16_t status = deliverRecord(req);
    curContext->stream.lRecord = target;
    return status;
}

int16_t getLastRecord(RecordRequest& req) {
    const int64_t n = curContext->fieldStats.lRecords;
    rewind();
    const int64_t skip = namesInFirstRow() ? n - 2 : n - 1;
    if (skip < 0)
        return END_OF_FILE;
    skipLines(static_cast<uint32_t>(skip));
    const int16_t status = deliverRecord(req);
    curContext->stream.lRecord = static_cast<int32_t>(namesInFirstRow() ? n - 1 : n);
    return status;
}

int16_t getRecordAt(RecordRequest& req) {
    TextStream& s = curContext->stream;
    const int32_t b = req.wRecord;
    const int32_t a = s.lRecord + 1;
    if (b > a) {
        skipLines(static_cast<uint32_t>(b - a));
    } else if (b < a) {
        rewind();
        // For b of 0 or less the unsigned count runs to the end of the file.
        skipLines(static_cast<uint32_t>(b - 1));
    }
    const int16_t status = deliverRecord(req);
    s.lRecord = b;
    return status;
}

} // namespace

extern "C" int16_t FAE_CALL getRecordFAE(FaeInstance* lpInst, RecordRequest* lpRequest) {
    if (!lpRequest)
        return paramErr;
    return contextCall(lpInst, [&](FaeContext& ctx) -> int16_t {
        if (ctx.wDirection == FAE_DIRECTION_WRITE)
            return 0;
        switch (lpRequest->wMode) {
        case FAE_MODE_FIRST:
            return getFirstRecord(*lpRequest);
        case FAE_MODE_NEXT:
            return getNextRecord(*lpRequest);
        case FAE_MODE_PREVIOUS:
            return getPreviousRecord(*lpRequest);
        case FAE_MODE_LAST:
            return getLastRecord(*lpRequest);
        case FAE_MODE_AT:
            return getRecordAt(*lpRequest);
        default:
            return 0;
        }
    });
}
