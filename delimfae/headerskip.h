// headerskip.h - passing over the row of names at the top of the file.
#pragma once

#include "delimfae/context.h"

namespace reading {

// Passes over the row of names at the top of the file: the row the field
// map reads as names, by the tokenizer's rules.
void skipHeaderRow(FaeContext& ctx);

} // namespace reading
