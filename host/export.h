// export.h - writing a file through one engine instance: initialize for
// writing, open, hand over the map, put records.
#pragma once

#include "host/engine.h"
#include "host/records.h"

#include <string>

class ExportSession {
  public:
    // Creates the file at path (replacing one of that name) in the catalogue
    // format lFormat (FAE_FORMAT_CSVD or FAE_FORMAT_TSVD). Failures name the
    // file as shownName. Throws CommandError.
    ExportSession(const Engine& engine, const std::string& path, uint32_t lFormat,
                  const std::string& shownName);
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    // Hands the engine the map, without a row of names: a row of names is
    // written as a record, with its full text (the engine's names hold 62
    // bytes).
    void writeMap();
    // Writes one record in columns 1 to nColumns (at most 32767): a record
    // with fewer fields is padded with empty ones, so that every row has
    // the columns of the map. A field with an empty text is written as one
    // (in comma mode as two quotes).
    void writeRecord(const RecordBuffer& record, int nColumns);
    // Writes out what is pending and closes the file; throws CommandError
    // when that fails. Without it the destructor aborts the instance.
    void finish();

  private:
    const Engine& engine_;
    std::string path_;
    std::string shown_;
    FaeInstance inst_;
    InstanceGuard guard_{engine_, &inst_};
    FileSpec spec_{};
};
