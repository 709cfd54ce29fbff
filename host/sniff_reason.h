// sniff_reason.h - why the engine does not take a file as delimited text.
#pragma once

#include <string>

// Looks at the first 32000 bytes of the file, as recognition does, and says
// what kept it from being recognized ("lines end with LF alone", "a control
// byte 0x00 at offset 12", "the file is empty", ...); "" when it cannot tell.
std::string explainNotRecognized(const std::string& path);
