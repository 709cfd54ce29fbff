// reader.h - what the reading core reads with: a stream (the byte source,
// with the tokenizer's memory), a field store and the delimiter mode. Its
// owner keeps both and hands them over by reference for each reading; the
// core keeps nothing of its own between calls.
#pragma once

#include "delimfae/reading/bytes.h"
#include "delimfae/reading/fieldstore.h"
#include "delimfae/reading/textstream.h"

namespace reading {

struct Reader {
    TextStream& stream;
    FieldStore& field;
    bool bComma; // comma mode; tab mode otherwise
};

} // namespace reading
