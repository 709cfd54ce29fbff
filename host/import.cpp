// import.cpp - one engine instance reading a file.
#include "host/import.h"

#include "host/failure.h"
#include "host/sniff_reason.h"

#include <cstring>
#include <new>

namespace {

// The engine's callbacks carry no context, so each reaches the sink of the
// call in progress through one of these; the engine runs one call at a
// time. A callback never lets an exception into the engine: it notes the
// failure and the caller raises it once the export has returned.
struct MapSink {
    std::vector<MapField>* lpFields = nullptr;
    bool bFailed = false;
} mapSink;

struct RecordSink {
    RecordBuffer* lpRecord = nullptr;
    bool bFailed = false;
} recordSink;

int16_t FAE_CALL receiveFieldInfo(FieldInfo* lpInfo) {
    try {
        const size_t n = strnlen(lpInfo->szName, sizeof lpInfo->szName);
        mapSink.lpFields->push_back({lpInfo->wFieldNum, std::string(lpInfo->szName, n)});
    } catch (...) {
        mapSink.bFailed = true;
    }
    return 0;
}

int16_t FAE_CALL receiveField(FieldValue* lpValue) {
    try {
        const size_t n = lpValue->lDataSize > 0 ? lpValue->lDataSize - 1 : 0;
        recordSink.lpRecord->add(lpValue->wFieldNum, lpValue->lpText, n);
    } catch (...) {
        recordSink.bFailed = true;
    }
    return 0;
}

[[noreturn]] void failNoMemory(const std::string& path) {
    throw CommandError("cannot read " + path + ": not enough memory for its records");
}

} // namespace

const char* formatDescription(uint32_t lFormat) {
    switch (lFormat) {
    case FAE_FORMAT_CSV:
    case FAE_FORMAT_CSVD:
        return "comma-separated";
    case FAE_FORMAT_TSV:
        return "tab-separated";
    default:
        return "plain lines";
    }
}

const char* formatKey(uint32_t lFormat) {
    switch (lFormat) {
    case FAE_FORMAT_CSV:
    case FAE_FORMAT_CSVD:
        return "csv";
    case FAE_FORMAT_TSV:
        return "tsv";
    default:
        return "lines";
    }
}

ImportSession::ImportSession(const Engine& engine, const std::string& path, bool bNamesInFirstRow)
    : engine_(engine), path_(path), inst_(makeInstance(engine)) {
    checkEnginePath("cannot read", path_, path_);
    spec_.lpszFileName = path_.c_str();

    RecognizeReply reply{};
    reply.lpFileSpec = &spec_;
    clearReports();
    int16_t st = engine_.recognizeFile(&inst_, &reply);
    if (st == NOT_RECOGNIZED)
        failWithStatus("cannot read", path_, st, explainNotRecognized(path_));
    if (st != 0)
        failWithStatus("cannot read", path_, st, pathHint(path_));
    lFormat_ = reply.lFormat;

    // The context is attached even when initializing fails; the guard then
    // ends it.
    clearReports();
    st = engine_.initialize(&inst_, &spec_, 0, FAE_DIRECTION_READ);
    guard_.attached();
    if (st == NOT_RECOGNIZED)
        failWithStatus("cannot read", path_, st, explainNotRecognized(path_));
    if (st != 0)
        failWithStatus("cannot read", path_, st);

    clearReports();
    st = engine_.openFileForMap(&inst_, &spec_);
    if (st != 0)
        failWithStatus("cannot open", path_, st);

    MapInfo map{};
    map.wNamesInFirstRow = bNamesInFirstRow ? 1 : 0;
    mapSink = {&fields_, false};
    clearReports();
    st = engine_.getMapInfo(&inst_, &receiveFieldInfo, &map);
    mapSink = {};
    if (st != 0)
        failWithStatus("cannot read the fields of", path_, st);
    if (mapSink.bFailed)
        failNoMemory(path_);

    clearReports();
    st = engine_.closeFile(&inst_, 0, 0);
    if (st != 0)
        failWithStatus("cannot close", path_, st);
    clearReports();
    st = engine_.openFile(&inst_, &spec_, 0);
    if (st != 0)
        failWithStatus("cannot open", path_, st);
}

bool ImportSession::read(int16_t wMode, RecordBuffer* lpOut, int16_t wRecord) {
    lpOut->clear();
    RecordRequest req{};
    req.lpfnReceiveField = &receiveField;
    req.wMode = wMode;
    req.wRecord = wRecord;
    req.wPercent = static_cast<int16_t>(nPercent_);
    recordSink = {lpOut, false};
    clearReports();
    const int16_t st = engine_.getRecord(&inst_, &req);
    const bool bFailed = recordSink.bFailed;
    recordSink = {};
    nPercent_ = req.wPercent;
    if (st == END_OF_FILE)
        return false;
    if (st != 0)
        failWithStatus("cannot read", path_, st);
    if (bFailed)
        failNoMemory(path_);
    return true;
}

void ImportSession::finish() {
    clearReports();
    int16_t st = engine_.closeFile(&inst_, 0, 0);
    if (st != 0)
        failWithStatus("cannot close", path_, st);
    engine_.terminate(&inst_);
    guard_.released();
}
