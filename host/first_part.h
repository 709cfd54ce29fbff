// first_part.h - a copy of only the first part of IN, grown until it holds
// the records a command shows: `show --head`, `--record N` and the first
// screenful convert no more of a large file than that.
#pragma once

#include "host/engine.h"
#include "host/read_format.h"

class PreparedInput;

// Grows a partial copy until the engine reads rows with data 1 to nRows
// from it whole: the row after them has begun in it (rows end where they
// end in all of IN), or the copy holds all of IN.
void coverFirstRows(const Engine& engine, PreparedInput& input, const ReadFormat& format,
                    long nRows);
