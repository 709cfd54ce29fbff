// delivery.h - the record pass's hand-over of fields to the host: the
// engine's FieldValue for each non-empty field, through ReceiveFieldProc,
// numbered in its record. The same on one thread and with the record pass
// pipelined (threads/recordpipe.h).
#pragma once

#include "delimfae/context.h"
#include "delimfae/filecheck.h"
#include "delimfae/reading/bytes.h"
#include "sepatext/faehost.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

// The engine's FieldValue before a field's number, size and text are set.
constexpr FieldValue kFieldValue = [] {
    FieldValue v{};
    v.wHostWord4 = 1;
    v.wType = 1;
    v.wCodePage = CPTOKEN_DOS;
    v.wHostWord12 = 1;
    return v;
}();
static_assert(offsetof(FieldValue, wFieldNum) == 0 && offsetof(FieldValue, lDataSize) == 16 &&
                  offsetof(FieldValue, lpText) == 32 && sizeof(FieldValue) == 40,
              "the record is put together in three stores");

// Hands one field to the host: its text stands zero-terminated at lpText.
// The record is made afresh for each field, from kFieldValue, whose
// wFieldNum, lDataSize and lpText are 0: in three stores.
[[gnu::always_inline]] inline void deliverField(const RecordRequest& req, int16_t wFieldNum,
                                                uint32_t lLen, const char* lpText) {
    const auto* lpTemplate = reinterpret_cast<const __m128i*>(&kFieldValue);
    FieldValue value;
    auto* lpValue = reinterpret_cast<__m128i*>(&value);
    _mm_storeu_si128(lpValue, _mm_insert_epi16(_mm_loadu_si128(lpTemplate), wFieldNum, 0));
    _mm_storeu_si128(lpValue + 1, _mm_or_si128(_mm_loadu_si128(lpTemplate + 1),
                                               _mm_cvtsi32_si128(static_cast<int>(lLen + 1))));
    _mm_storel_epi64(lpValue + 2,
                     _mm_cvtsi32_si128(static_cast<int>(reinterpret_cast<uintptr_t>(lpText))));
    req.lpfnReceiveField(&value);
}

// The next field of a record, numbered from lFieldNum (which counts it):
// the call fails past the last number a field can have (the file fileOf
// answers named in the report: asked only then, so that the loops need not
// keep the stream at hand); a field with text goes to the host. kColdHint
// marks the failure unlikely for the compiler's layout of the loop around,
// where that is the faster (measured: the pipe's loop with it, the row
// loop of one thread without it, each by some 4%).
template <bool kColdHint, class FileOf>
[[gnu::always_inline]] inline void nextField(const RecordRequest& req, uint32_t& lFieldNum,
                                             uint32_t lLen, const char* lpText, FileOf fileOf) {
    if constexpr (kColdHint) {
        if (++lFieldNum > reading::MAX_FIELD_NUM) [[unlikely]]
            failTooManyFields(fileOf());
    } else {
        if (++lFieldNum > reading::MAX_FIELD_NUM)
            failTooManyFields(fileOf());
    }
    if (lLen != 0)
        deliverField(req, static_cast<int16_t>(lFieldNum), lLen, lpText);
}

// The fields of the next record with data go to the host; records without
// data are passed over.
struct Delivery {
    static constexpr bool kStoresText = true;
    static constexpr bool kWholeRows = false;

    FaeContext& ctx;
    const RecordRequest& req;
    uint32_t lFieldNum = 0; // the field's number in its record

    [[gnu::always_inline]] void field(const char* lpText, uint32_t lLen) {
        nextField<false>(req, lFieldNum, lLen, lpText, [this] { return ctx.stream.hFsFile; });
    }
    // The record is delivered: the reading stops after it.
    [[gnu::always_inline]] bool rowEnd(uint32_t) { return false; }
    // A row without data is passed over: the next row is read in its place.
    [[gnu::always_inline]] bool rowPassedOver(uint32_t) {
        lFieldNum = 0;
        return true;
    }
    void blanksDropped() {}
};
