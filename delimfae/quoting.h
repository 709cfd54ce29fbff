// quoting.h - when a written field or name must be enclosed in double
// quotes.
//
// Tab mode encloses a text only when the rule asks for it; comma mode
// encloses every supplied text whatever the rule says.
#pragma once

#include "sepatext/faehost.h"

#include <cstdint>

// True when the zero-terminated text holds TAB, LF, CR, a double quote or a
// comma, or begins or ends with a blank, looking at no more than lLimit
// characters. A double-byte character of the ANSI code page is one
// character and matches none of these. A null text, an empty one and a
// limit of 0 need no quotes.
bool needsQuotes(const char* lpText, uint32_t lLimit);

// needsQuotes of a host's field: only text fields (wType 1) with a nonzero
// lDataSize are examined, lDataSize being the limit.
bool fieldNeedsQuotes(const FieldValue& value);
