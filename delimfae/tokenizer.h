// tokenizer.h - the general path of the reading core (readrules.h): one
// field by the reading rules, character by character through the stream.
#pragma once

#include "delimfae/context.h"
#include "delimfae/readrules.h"

#include <cstdint>

namespace reading {

// One call of the tokenizer on the context's stream: 0 with a field of
// *lpLen bytes (with kStore its text stands zero-terminated at the start of
// fieldBuf, followed by zeros); END_OF_RECORD when the record has no more
// fields; END_OF_FILE when no records remain. After the field that ends a
// line comes END_OF_RECORD without reading; at the end of the file the last
// record ends with END_OF_RECORD and the next call answers END_OF_FILE.
template <bool kStore> int16_t generalField(FaeContext& ctx, const Rules& rules, uint32_t* lpLen);

// Fails the running call with TOO_MANY_FIELDS: a row holds more fields than
// a field number can count. Reported with the file's name.
[[noreturn]] void failTooManyFields(FaeContext& ctx);

} // namespace reading
