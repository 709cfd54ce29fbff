// export.cpp - one engine instance writing a file.
#include "host/export.h"

#include "host/failure.h"
#include "host/text.h"

#include <algorithm>
#include <cstring>

namespace {

// What the engine's supplier callbacks hand out during the call in
// progress (the callbacks carry no context; one call runs at a time).
struct FieldSupply {
    const RecordBuffer* lpRecord = nullptr;
    size_t nNext = 0;
    FieldValue value{};
    // Shown with END_OF_RECORD: its number pads the row up to the map's
    // columns.
    FieldValue end{};
} fieldSupply;

// A header name ready for the engine, which converts it from the Windows
// code page into the one wCodePage names.
struct PreparedName {
    int16_t wFieldNum;
    std::string bytes;
    int16_t wCodePage;
};

struct NameSupply {
    const std::vector<PreparedName>* lpNames = nullptr;
    size_t nNext = 0;
    FieldInfo info{};
} nameSupply;

int16_t FAE_CALL supplyField(FieldValue** lppValue, int32_t, int32_t, int32_t) {
    FieldSupply& s = fieldSupply;
    if (s.nNext >= s.lpRecord->size()) {
        *lppValue = &s.end;
        return END_OF_RECORD;
    }
    const size_t i = s.nNext++;
    s.value = FieldValue{};
    s.value.wFieldNum = s.lpRecord->number(i);
    s.value.wType = 1;
    s.value.wCodePage = CPTOKEN_DOS;
    s.value.lDataSize = static_cast<uint32_t>(s.lpRecord->text(i).size() + 1);
    s.value.lpText = s.lpRecord->cText(i);
    *lppValue = &s.value;
    return 0;
}

int16_t FAE_CALL supplyFieldInfo(FieldInfo** lppInfo, int32_t) {
    NameSupply& s = nameSupply;
    if (s.nNext >= s.lpNames->size())
        return END_OF_RECORD;
    const PreparedName& name = (*s.lpNames)[s.nNext++];
    s.info = FieldInfo{};
    s.info.wFieldNum = name.wFieldNum;
    s.info.wType = 1;
    s.info.wCodePage = name.wCodePage;
    s.info.wHostWord12 = CPTOKEN_DOS;
    s.info.lDataSize = sizeof s.info.szName;
    const size_t n = std::min(name.bytes.size(), sizeof s.info.szName - 1);
    std::memcpy(s.info.szName, name.bytes.data(), n);
    *lppInfo = &s.info;
    return 0;
}

PreparedName prepareName(const MapField& field) {
    std::string windows;
    if (dosToWindows(field.name, &windows))
        return {field.wFieldNum, windows, CPTOKEN_DOS};
    // A name the Windows code page cannot hold goes over as the file's own
    // bytes, marked as already in code page 1252: the engine copies such a
    // name unchanged, so the row of names keeps the bytes it was read with.
    return {field.wFieldNum, field.name, static_cast<int16_t>(kCodePageWindows)};
}

} // namespace

ExportSession::ExportSession(const Engine& engine, const std::string& path, uint32_t lFormat,
                             const std::string& shownName)
    : engine_(engine), path_(path), shown_(shownName), inst_(makeInstance(engine)) {
    checkEnginePath("cannot write", path_, shown_);
    spec_.lpszFileName = path_.c_str();
    spec_.lFormat = lFormat;
    clearReports();
    int16_t st = engine_.initialize(&inst_, &spec_, 0, FAE_DIRECTION_WRITE);
    guard_.attached();
    if (st != 0)
        failWithStatus("cannot write", shown_, st);
    clearReports();
    st = engine_.openFile(&inst_, &spec_, 0);
    if (st != 0)
        failWithStatus("cannot create", shown_, st);
}

void ExportSession::writeMap(const std::vector<MapField>* lpNames) {
    std::vector<PreparedName> names;
    if (lpNames)
        for (const MapField& f : *lpNames)
            names.push_back(prepareName(f));
    MapInfo map{};
    map.wNamesInFirstRow = lpNames ? 1 : 0;
    nameSupply = {&names, 0, {}};
    clearReports();
    const int16_t st = engine_.putMapInfo(&inst_, lpNames ? &supplyFieldInfo : nullptr, &map);
    nameSupply = {};
    if (st != 0)
        failWithStatus("cannot write", shown_, st);
}

void ExportSession::writeRecord(const RecordBuffer& record, int16_t nColumns) {
    fieldSupply.lpRecord = &record;
    fieldSupply.nNext = 0;
    fieldSupply.end = FieldValue{};
    fieldSupply.end.wFieldNum = static_cast<int16_t>(nColumns + 1);
    clearReports();
    const int16_t st = engine_.putRecord(&inst_, &supplyField);
    fieldSupply.lpRecord = nullptr;
    if (st != 0)
        failWithStatus("cannot write", shown_, st);
}

void ExportSession::finish() {
    clearReports();
    const int16_t st = engine_.closeFile(&inst_, 0, 0);
    if (st != 0)
        failWithStatus("cannot write", shown_, st);
    engine_.terminate(&inst_);
    guard_.released();
}
