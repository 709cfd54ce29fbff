// file_text.h - the file a reading target reads: the padding the input
// asks for, then the fuzzed text.
#pragma once

#include "fuzz_input.h"

#include <string>

std::string fileText(const FuzzRun& run);
