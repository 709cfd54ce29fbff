// sniff_reason.h - what the start of a file says beyond the engine's
// recognition: why the engine does not take it as delimited text, whether
// its lines read better as tab-separated, and what its bytes say about its
// encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bytes recognition examines: the first 32000 of a file.
constexpr size_t kSampleSize = 32000;

struct Sample {
    std::vector<char> bytes;
    bool bWhole = false; // the sample is the whole file
};

// The first kSampleSize bytes of the file at path (none when it cannot be
// read).
Sample sampleOf(const std::string& path);

// Where byte n of a sample stands in the file the person named.
using SampleOffsets = std::function<uint64_t(uint64_t)>;

// Looks at a sample as recognition does and says what kept it from being
// recognized and which option reads it ("lines end with LF alone, not with
// CR LF; --encoding utf-8 reads it", "a control byte 0x00 at offset 12
// ...", "the file is empty", ...); "" when it cannot tell. Offsets are
// given through offsets.
std::string explainNotRecognized(const Sample& sample, const SampleOffsets& offsets);
// The same for the file at path.
std::string explainNotRecognized(const std::string& path);

// For a sample the engine takes for comma-separated: "" unless its lines
// agree on their number of TABs (at least one) and not on their number of
// commas, when it reads as tab-separated; then why ("its first 12 lines
// each hold 15 TABs, and from 0 to 9 commas").
std::string tabsAgree(const Sample& sample);

// For a file read as code page 850: "" unless its first bytes look like
// UTF-8 (a byte-order mark, or non-ASCII bytes that decode as UTF-8), when
// its text would show garbled; then a note naming the option that reads it.
std::string encodingHint(const std::string& path, const std::string& shown);
