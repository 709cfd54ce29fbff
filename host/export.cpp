// export.cpp - one engine instance writing a file.
#include "host/export.h"

#include "host/failure.h"
#include "host/records.h"

namespace {

// What the engine's supplier callback hands out during the call in
// progress (the callbacks carry no context; one call runs at a time).
struct FieldSupply {
    const RecordBuffer* lpRecord = nullptr;
    size_t nNext = 0;
    bool bLastColumn = false; // an empty field is still owed in the last column
    FieldValue value{};
    // Shown with END_OF_RECORD: its number pads the row up to the map's
    // columns.
    FieldValue end{};
} fieldSupply;

constexpr char kEmpty[] = "";

int16_t FAE_CALL supplyField(FieldValue** lppValue, int32_t, int32_t, int32_t) {
    FieldSupply& s = fieldSupply;
    s.value = FieldValue{};
    s.value.wType = 1;
    s.value.wCodePage = CPTOKEN_DOS;
    if (s.nNext < s.lpRecord->size()) {
        const size_t i = s.nNext++;
        s.value.wFieldNum = s.lpRecord->number(i);
        s.value.lDataSize = static_cast<uint32_t>(s.lpRecord->text(i).size() + 1);
        s.value.lpText = s.lpRecord->cText(i);
    } else if (s.bLastColumn) {
        // The padding's number would be one past the last a 16-bit field
        // number holds: the last column gets an empty field of its own.
        s.bLastColumn = false;
        s.value.wFieldNum = static_cast<int16_t>(kMaxFields);
        s.value.lDataSize = 1;
        s.value.lpText = kEmpty;
    } else {
        *lppValue = &s.end;
        return END_OF_RECORD;
    }
    *lppValue = &s.value;
    return 0;
}

// The map goes over without names: a row of names is written as a record.
int16_t FAE_CALL supplyNoName(FieldInfo**, int32_t) {
    return END_OF_RECORD;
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

void ExportSession::writeMap() {
    MapInfo map{};
    clearReports();
    const int16_t st = engine_.putMapInfo(&inst_, &supplyNoName, &map);
    if (st != 0)
        failWithStatus("cannot write", shown_, st);
}

void ExportSession::writeRecord(const RecordBuffer& record, int nColumns) {
    const bool bFull = nColumns >= static_cast<int>(kMaxFields);
    const int16_t wLastGiven = record.empty() ? 0 : record.number(record.size() - 1);
    fieldSupply.lpRecord = &record;
    fieldSupply.nNext = 0;
    fieldSupply.bLastColumn = bFull && wLastGiven < static_cast<int16_t>(kMaxFields);
    fieldSupply.end = FieldValue{};
    fieldSupply.end.wFieldNum = bFull ? 0 : static_cast<int16_t>(nColumns + 1);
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
