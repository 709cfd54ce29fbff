// reading.cpp - getMapInfoFAE and getRecordFAE with their answers checked.
#include "reading.h"

#include "check.h"

#include <algorithm>
#include <cstring>

namespace {

// The callbacks carry no context; the engine runs one call at a time.
struct Collect {
    // The pointers refer to objects of the caller of readMap or readRecord. Both functions set
    // what their callback uses before each engine call, and nothing may be read through the
    // pointers after that call returns.
    const FileFacts* lpFacts = nullptr;
    Record* lpFields = nullptr;
    int nInfos = 0;
} collect;

// This is the largest value an int16_t field number can hold.
constexpr size_t kMostFields = 32767;

int16_t FAE_CALL receiveField(FieldValue* v) {
    FUZZ_CHECK(v != nullptr && v->lpText != nullptr);
    // A field is delivered only when it holds text: its size counts the
    // text and the zero after it.
    FUZZ_CHECK(v->lDataSize >= 2);
    // The size check above must come first: with a size of 0 this index would fall outside the
    // text.
    FUZZ_CHECK(v->lpText[v->lDataSize - 1] == 0);
    const size_t len = v->lDataSize - 1;
    // A zero before the end is accepted only when the file itself holds a byte 0.
    FUZZ_CHECK(strnlen(v->lpText, len) == len || collect.lpFacts->bHasZero);
    Record& r = *collect.lpFields;
    FUZZ_CHECK(v->wFieldNum >= 1);
    // Numbers must rise but may skip, since empty fields are not delivered: a row "a,,b" gives
    // fields 1 and 3.
    FUZZ_CHECK(r.empty() || v->wFieldNum > r.back().wFieldNum);
    FUZZ_CHECK(v->wHostWord2 == 0 && v->wHostWord4 == 1 && v->wType == 1 && v->wHostWord8 == 0 &&
               v->wCodePage == CPTOKEN_DOS && v->wHostWord12 == 1 && v->wHostWord14 == 0 &&
               v->lHostLong36 == 0);
    for (uint8_t b : v->abReserved20)
        FUZZ_CHECK(b == 0);
    // The explicit length keeps zeros inside the text, which a plain C string copy would cut off.
    r.push_back({v->wFieldNum, std::string(v->lpText, len)});
    return 0;
}

int16_t FAE_CALL receiveFieldInfo(FieldInfo* i) {
    FUZZ_CHECK(i != nullptr);
    ++collect.nInfos;
    // The count is raised first, so the infos must arrive numbered 1, 2, 3 without a gap, unlike
    // the fields of a record.
    FUZZ_CHECK(i->wFieldNum == collect.nInfos);
    FUZZ_CHECK(std::memchr(i->szName, 0, FAE_MAX_NAME + 1) != nullptr);
    FUZZ_CHECK(i->wHostWord2 == 0 && i->wHostWord4 == 1 && i->wType == 1 && i->wHostWord8 == 0 &&
               i->wCodePage == CPTOKEN_DOS && i->wHostWord12 == CPTOKEN_DOS &&
               i->wHostWord14 == 0 && i->lDataSize == 256 && i->wHostWord28 == 1);
    return 0;
}

} // namespace

// Commas and tabs are counted together over the whole file, whatever the format, quotes or line
// ends, so the flag may be set with no wide row present. It cannot miss one: 32,768 fields in a
// row need 32,767 delimiters.
FileFacts::FileFacts(const std::string& bytes)
    : size(bytes.size()), bHasZero(bytes.find('\0') != std::string::npos),
      bMayBeWide(static_cast<size_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
                     return c == ',' || c == '\t';
                 })) >= kMostFields) {}

bool readMap(Session& s, const FileFacts& facts, bool bNames, int* lpFields) {
    collect.lpFacts = &facts;
    // A fresh map with a marker in wHostWord0 shows below which members the engine filled in and
    // that it left the marker alone.
    s.map = MapInfo{};
    s.map.wNamesInFirstRow = bNames ? 1 : 0;
    s.map.wHostWord0 = 0x5A5A;
    collect.nInfos = 0;
    // On failure expect has already ended the session, and *lpFields stays unwritten.
    if (!s.expect(getMapInfoFAE(&s.inst, receiveFieldInfo, &s.map), {0}))
        return false;
    FUZZ_CHECK(s.map.wHostWord0 == 0x5A5A && s.map.wHostWord2 == 1 && s.map.wHostWord4 == 1 &&
               s.map.wHostWord6 == 64 && s.map.wHostWord8 == 1 && s.map.wHostWord12 == 0 &&
               s.map.wHostWord14 == 7 && s.map.wHostWord16 == 0 && s.map.wHostWord18 == 1 &&
               s.map.lpfnCopyFieldInfo != nullptr);
    FUZZ_CHECK(s.map.wNamesInFirstRow == (bNames ? 1 : 0));
    *lpFields = collect.nInfos;
    FUZZ_TRACE("getMapInfoFAE: %d fields\n", collect.nInfos);
    return true;
}

bool readRecord(Session& s, const FileFacts& facts, int16_t wMode, int16_t wRecord,
                RecordAnswer& out) {
    RecordRequest req{receiveField, wMode, wRecord, 0x3C3C, -1};
    // receiveField appends and compares with the last entry, so fields left from an earlier record
    // would break its order check.
    out.fields.clear();
    collect.lpFacts = &facts;
    collect.lpFields = &out.fields;
    out.status = getRecordFAE(&s.inst, &req);
    out.wPercent = req.wPercent;
    FUZZ_TRACE("getRecordFAE mode %d record %d: status %d, %zu fields, %d%%\n", wMode, wRecord,
               out.status, out.fields.size(), out.wPercent);
    for (const Field& f : out.fields)
        FUZZ_TRACE("  %d: %zu bytes\n", f.wFieldNum, f.text.size());
    FUZZ_CHECK(req.lpfnReceiveField == receiveField && req.wMode == wMode &&
               req.wRecord == wRecord && req.wHostWord8 == 0x3C3C);
    // A mode outside the known range must succeed without delivering a field or writing the
    // percentage.
    if (wMode < FAE_MODE_FIRST || wMode > FAE_MODE_AT) {
        FUZZ_CHECK(out.status == 0 && out.fields.empty() && out.wPercent == -1);
        return true;
    }
    // After a failure, out may still hold fields delivered before it.
    if (!s.expect(out.status, {0, END_OF_FILE}))
        return false;
    // A record has at least one field with text; the end of the file none.
    FUZZ_CHECK(out.status == 0 ? !out.fields.empty() : out.fields.empty());
    // Together these let only the end of the file leave the percentage at -1; a record must write
    // it, and an empty file must not.
    FUZZ_CHECK(out.wPercent == -1 || (out.wPercent >= 0 && out.wPercent <= 100));
    FUZZ_CHECK(facts.size != 0 || out.wPercent == -1);
    FUZZ_CHECK(out.status != 0 || out.wPercent != -1);
    return true;
}
