// tokenizer.h - the general path of the reading core (readrules.h): one
// field by the reading rules, character by character through the stream.
#pragma once

#include "delimfae/reading/bytes.h"
#include "delimfae/reading/reader.h"

#include <cstdint>

namespace reading {

// One call of the tokenizer on the reader's stream: 0 with a field of
// *lpLen bytes (with kStore its text stands zero-terminated at the start of
// the field store, followed by zeros); END_OF_RECORD when the record has no
// more fields; END_OF_FILE when no records remain. After the field that
// ends a line comes END_OF_RECORD without reading; at the end of the file
// the last record ends with END_OF_RECORD and the next call answers
// END_OF_FILE. *lpbBlanksDropped tells whether comma mode dropped blanks
// before the field (or before the end of the file).
template <bool kStore>
int16_t generalField(Reader& r, const Rules& rules, uint32_t* lpLen, bool* lpbBlanksDropped);

} // namespace reading
