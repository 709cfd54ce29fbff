// import.cpp - one engine instance reading a file.
#include "host/import.h"

#include "host/failure.h"
#include "host/sniff_reason.h"
#include "host/tempfiles.h"
#include "host/transcode.h"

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
    bool bMisnumbered = false; // a number out of turn: more fields than numbers
} mapSink;

struct RecordSink {
    RecordBuffer* lpRecord = nullptr;
    int16_t wLast = 0; // the number of the field delivered last
    bool bFailed = false;
    bool bMisnumbered = false;
} recordSink;

int16_t FAE_CALL receiveFieldInfo(FieldInfo* lpInfo) {
    try {
        std::vector<MapField>& fields = *mapSink.lpFields;
        // Fields are reported as 1, 2, 3, ...; any other number has wrapped.
        if (mapSink.bMisnumbered || lpInfo->wFieldNum != static_cast<long>(fields.size()) + 1) {
            mapSink.bMisnumbered = true;
            return 0;
        }
        const size_t n = strnlen(lpInfo->szName, sizeof lpInfo->szName);
        fields.push_back({lpInfo->wFieldNum, std::string(lpInfo->szName, n)});
    } catch (...) {
        mapSink.bFailed = true;
    }
    return 0;
}

int16_t FAE_CALL receiveField(FieldValue* lpValue) {
    try {
        // Numbers rise within a record; one that does not has wrapped past
        // the largest a field number holds.
        if (recordSink.bMisnumbered || lpValue->wFieldNum <= recordSink.wLast) {
            recordSink.bMisnumbered = true;
            return 0;
        }
        recordSink.wLast = lpValue->wFieldNum;
        const size_t n = lpValue->lDataSize > 0 ? lpValue->lDataSize - 1 : 0;
        recordSink.lpRecord->add(lpValue->wFieldNum, lpValue->lpText, n);
    } catch (...) {
        recordSink.bFailed = true;
    }
    return 0;
}

[[noreturn]] void failNoMemory(const std::string& shown) {
    throw CommandError("cannot read " + shown + ": not enough memory for its records");
}

std::string tooManyFields(long nNumber) {
    return (nNumber > 0 ? "record " + std::to_string(nNumber) : std::string("a record")) +
           " has more than 32767 fields, the most the engine can number";
}

// A file of plain lines: the engine takes the host's format code for such a
// file, so an instance initialized on it reads any file in that format.
constexpr char kPlainLines[] = "Zeile\r\nZeile\r\nZeile\r\n";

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

ImportSession::ImportSession(const Engine& engine, const std::string& path,
                             const std::string& shown, uint32_t lFormat, uint32_t lShown)
    : engine_(engine), path_(path), shown_(shown), inst_(makeInstance(engine)) {
    checkEnginePath("cannot read", path_, shown_);
    spec_.lpszFileName = path_.c_str();

    if (lFormat != 0) {
        TempFile probe = newTempFile(".txt");
        {
            FileSink sink(probe.path(), "a temporary file");
            sink.write(kPlainLines, sizeof kPlainLines - 1);
            sink.close();
        }
        FileSpec probeSpec{};
        probeSpec.lpszFileName = probe.path().c_str();
        probeSpec.lFormat = lFormat;
        spec_.lFormat = lFormat;
        clearReports();
        const int16_t st = engine_.initialize(&inst_, &probeSpec, 0, FAE_DIRECTION_READ);
        guard_.attached();
        if (st != 0)
            failWithStatus("cannot read", shown_, st);
        lFormat_ = lShown != 0                  ? lShown
                   : lFormat == FAE_FORMAT_CSVD ? FAE_FORMAT_CSV
                                                : FAE_FORMAT_TSV;
        return;
    }

    RecognizeReply reply{};
    reply.lpFileSpec = &spec_;
    clearReports();
    int16_t st = engine_.recognizeFile(&inst_, &reply);
    if (st == NOT_RECOGNIZED)
        failWithStatus("cannot read", shown_, st, explainNotRecognized(path_));
    if (st != 0)
        failWithStatus("cannot read", shown_, st, pathHint(path_));
    lFormat_ = reply.lFormat;

    // The context is attached even when initializing fails; the guard then
    // ends it.
    clearReports();
    st = engine_.initialize(&inst_, &spec_, 0, FAE_DIRECTION_READ);
    guard_.attached();
    if (st == NOT_RECOGNIZED)
        failWithStatus("cannot read", shown_, st, explainNotRecognized(path_));
    if (st != 0)
        failWithStatus("cannot read", shown_, st);
}

void ImportSession::readMap() {
    clearReports();
    int16_t st = engine_.openFileForMap(&inst_, &spec_);
    if (st != 0)
        failWithStatus("cannot open", shown_, st);

    // The names row, when there is one, is read as a record: the map's
    // names are cut to the engine's 62 bytes.
    MapInfo map{};
    fields_.clear();
    mapSink = {&fields_, false, false};
    clearReports();
    st = engine_.getMapInfo(&inst_, &receiveFieldInfo, &map);
    const MapSink sink = mapSink;
    mapSink = {};
    if (st == TOO_MANY_FIELDS)
        failWithReason("cannot read", shown_, st, tooManyFields(0));
    if (st != 0)
        failWithStatus("cannot read the fields of", shown_, st);
    if (sink.bFailed)
        failNoMemory(shown_);
    if (sink.bMisnumbered)
        throw CommandError("cannot read " + shown_ + ": " + tooManyFields(0));

    clearReports();
    st = engine_.closeFile(&inst_, 0, 0);
    if (st != 0)
        failWithStatus("cannot close", shown_, st);
}

void ImportSession::open() {
    clearReports();
    const int16_t st = engine_.openFile(&inst_, &spec_, 0);
    if (st != 0)
        failWithStatus("cannot open", shown_, st);
    bOpen_ = true;
}

bool ImportSession::read(int16_t wMode, RecordBuffer* lpOut, long nNumber, int16_t wRecord) {
    lpOut->clear();
    RecordRequest req{};
    req.lpfnReceiveField = &receiveField;
    req.wMode = wMode;
    req.wRecord = wRecord;
    req.wPercent = static_cast<int16_t>(nPercent_);
    recordSink = {lpOut, 0, false, false};
    clearReports();
    const int16_t st = engine_.getRecord(&inst_, &req);
    const RecordSink sink = recordSink;
    recordSink = {};
    nPercent_ = req.wPercent;
    if (st == END_OF_FILE)
        return false;
    if (st == TOO_MANY_FIELDS)
        failWithReason("cannot read", shown_, st, tooManyFields(nNumber));
    if (st != 0)
        failWithStatus("cannot read", shown_, st);
    if (sink.bFailed)
        failNoMemory(shown_);
    if (sink.bMisnumbered)
        throw CommandError("cannot read " + shown_ + ": " + tooManyFields(nNumber));
    return true;
}

void ImportSession::finish() {
    if (bOpen_) {
        clearReports();
        const int16_t st = engine_.closeFile(&inst_, 0, 0);
        if (st != 0)
            failWithStatus("cannot close", shown_, st);
    }
    engine_.terminate(&inst_);
    guard_.released();
}
