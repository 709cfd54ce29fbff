// tokstate.h - the tokenizer's memory of its last call: what ended the
// last field and what the call answered. It decides what the next call
// does before it reads anything: a field that ended its line is followed
// by END_OF_RECORD without reading, and a field begun after a record's end
// is the first of its line. Only the named operations below change it.
#pragma once

#include "delimfae/reading/bytes.h"
#include "sepatext/faehost.h"

#include <cstdint>

namespace reading {

// All zeros is the state of a stream opened or rewound (reset), so that
// the record lives in raw memory with the stream.
class TokenState {
  public:
    // The field just cut ended its line: the next call answers
    // END_OF_RECORD without reading.
    bool lineEndPending() const { return lLastTerm_ == CR && wLastStatus_ == 0; }
    // The last call ended a record: the next field starts a row.
    bool atRecordStart() const { return wLastStatus_ == END_OF_RECORD; }
    // A field begun now is the first of its line: after a record's end, or
    // before the first field since the stream was opened or rewound.
    bool fieldStartsLine() const { return atRecordStart() || lLastTerm_ == 0; }

    // Nothing read: the stream was opened or rewound.
    void reset() {
        wLastStatus_ = 0;
        lLastTerm_ = 0;
    }
    // A field ended at the delimiter delim.
    void fieldEnded(uint8_t delim) {
        wLastStatus_ = 0;
        lLastTerm_ = delim;
    }
    // A field ended at a line end.
    void lineEnded() {
        wLastStatus_ = 0;
        lLastTerm_ = CR;
    }
    // A field ended at the end of the file.
    void fileEndedField() {
        wLastStatus_ = 0;
        lLastTerm_ = 0;
    }
    // The record ended: the next field starts a row.
    int16_t recordEnded() {
        wLastStatus_ = END_OF_RECORD;
        lLastTerm_ = CR;
        return END_OF_RECORD;
    }
    // No records remain.
    int16_t fileEnded() {
        wLastStatus_ = END_OF_FILE;
        return END_OF_FILE;
    }

  private:
    int16_t wLastStatus_; // the last status: 0, END_OF_RECORD or END_OF_FILE
    uint8_t lLastTerm_;   // what ended the last field: the delimiter, CR for any line end,
                          // 0 for the end of the file
};

} // namespace reading
