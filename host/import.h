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
    // Recognizes and opens the file and reads its field map; the first row
    // gives the names when bNamesInFirstRow. Throws CommandError.
    ImportSession(const Engine& engine, const std::string& path, bool bNamesInFirstRow);
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    // The recognized format: FAE_FORMAT_CSV, FAE_FORMAT_TSV, or
    // FAE_FORMAT_TSVD for plain lines.
    uint32_t format() const { return lFormat_; }
    const std::vector<MapField>& fields() const { return fields_; }

    // Reads one record with a getRecordFAE mode (FAE_MODE_*; wRecord for
    // FAE_MODE_AT) into *lpOut. False when there is no such record.
    bool read(int16_t wMode, RecordBuffer* lpOut, int16_t wRecord = 0);
    // The share of the file read so far, in percent.
    int percent() const { return nPercent_; }

    // Closes the file and ends the instance; throws CommandError when the
    // close fails. Without it the destructor aborts the instance.
    void finish();

  private:
    const Engine& engine_;
    std::string path_;
    FaeInstance inst_;
    InstanceGuard guard_{engine_, &inst_};
    FileSpec spec_{};
    uint32_t lFormat_ = 0;
    std::vector<MapField> fields_;
    int nPercent_ = 0;
};

// "comma-separated", "tab-separated" or "plain lines" for a recognized code.
const char* formatDescription(uint32_t lFormat);
// "csv", "tsv" or "lines".
const char* formatKey(uint32_t lFormat);
