// import.h - reading a file through one engine instance, in the order a
// host conversion manager uses: recognize, initialize for reading, learn
// the field map, then read records.
#pragma once

#include "host/engine.h"
#include "host/records.h"

#include <string>
#include <vector>

class ImportSession {
  public:
    // An instance reading the DOS file at path; shown names the file in
    // messages. With lFormat 0 the engine recognizes the file; with
    // FAE_FORMAT_CSVD or FAE_FORMAT_TSVD it reads it in that format,
    // recognized or not; lShown, when not 0, is the format as the command
    // recognized it (FAE_FORMAT_TSVD for plain lines). Throws CommandError.
    ImportSession(const Engine& engine, const std::string& path, const std::string& shown,
                  uint32_t lFormat, uint32_t lShown = 0);
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    // The format read: FAE_FORMAT_CSV, FAE_FORMAT_TSV, FAE_FORMAT_TSVD for
    // plain lines, or the format asked for.
    uint32_t format() const { return lFormat_; }
    // Fields are separated by commas (else by TABs).
    bool commaMode() const { return lFormat_ == FAE_FORMAT_CSV || lFormat_ == FAE_FORMAT_CSVD; }
    const std::string& shown() const { return shown_; }

    // Reads the field map, a pass over the whole file: a number and a
    // generated name for each field of the widest row.
    void readMap();
    const std::vector<MapField>& fields() const { return fields_; }

    // Opens the file for its records, after readMap when that ran.
    void open();
    // Reads one record with a getRecordFAE mode (FAE_MODE_*; wRecord for
    // FAE_MODE_AT) into *lpOut. False when there is no such record.
    // nNumber is the record's number as the person counts it, for
    // messages. Throws CommandError, also for a record with more fields
    // than a field number can count.
    bool read(int16_t wMode, RecordBuffer* lpOut, long nNumber, int16_t wRecord = 0);
    // The share of the file read so far, in percent.
    int percent() const { return nPercent_; }

    // Closes the file and ends the instance; throws CommandError when the
    // close fails. Without it the destructor aborts the instance.
    void finish();

  private:
    const Engine& engine_;
    std::string path_;
    std::string shown_;
    FaeInstance inst_;
    InstanceGuard guard_{engine_, &inst_};
    FileSpec spec_{};
    uint32_t lFormat_ = 0;
    std::vector<MapField> fields_;
    int nPercent_ = 0;
    bool bOpen_ = false;
};

// "comma-separated", "tab-separated" or "plain lines" for a format read.
const char* formatDescription(uint32_t lFormat);
// "csv", "tsv" or "lines".
const char* formatKey(uint32_t lFormat);
