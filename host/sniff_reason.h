// sniff_reason.h - why the engine does not take a file as delimited text,
// and what the file's bytes say about its encoding.
#pragma once

#include <string>

// Looks at the first 32000 bytes of the file, as recognition does, and says
// what kept it from being recognized and which option reads it ("lines end
// with LF alone, not with CR LF; --encoding utf-8 reads it", "a control byte
// 0x00 at offset 12 (binary data)", "the file is empty", ...); "" when it
// cannot tell.
std::string explainNotRecognized(const std::string& path);

// For a file read as code page 850: "" unless its first bytes look like
// UTF-8 (a byte-order mark, or non-ASCII bytes that decode as UTF-8), when
// its text would show garbled; then a note naming the option that reads it.
std::string encodingHint(const std::string& path, const std::string& shown);
