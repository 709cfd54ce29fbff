// tokenizer.h - cutting the stream of curContext into fields and records.
#pragma once

#include <cstdint>

// One field per call: 0 with the field's text at the start of curContext's
// fieldBuf (zero-terminated, *lpLen bytes long); END_OF_RECORD when the
// record has no more fields; END_OF_FILE when no records remain.
int16_t getField(uint32_t* lpLen);

// Cuts the next field by the same rules as getField, without keeping its
// text: only *lpLen is set. For scans that count fields.
int16_t measureField(uint32_t* lpLen);

// Cuts the fields of the rest of a row as measureField does; answers the
// status that ended it (END_OF_RECORD or END_OF_FILE), the number of
// fields and the sum of their lengths.
int16_t measureRow(int32_t* lpFields, uint32_t* lpTextBytes);

// Cuts the rest of the file row by row as measureRow does, up to the row
// that ends with END_OF_FILE; answers the largest number of fields in a
// row and the number of rows whose fields hold text.
void measureRows(int32_t* lpMaxFields, uint32_t* lpRowsWithText);
