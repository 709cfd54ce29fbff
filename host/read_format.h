// read_format.h - the format IN is read in: the one --from names, else the
// engine's answer, read as tab-separated instead where the lines agree on
// their TABs and not on their commas (a TSV whose texts hold commas, which
// the engine's recognition takes for comma-separated). Text read with
// --encoding keeps its line ends, and recognition knows CR alone as one:
// the engine is asked about the start of the text in its DOS form.
#pragma once

#include "host/engine.h"

#include <cstdint>
#include <string>

class PreparedInput;
struct InputOptions;

struct Recognition {
    int16_t wStatus = 0;    // the engine's answer: 0 or a failure
    uint32_t lEngine = 0;   // the format the engine answered
    uint32_t lRead = 0;     // the format read: lEngine, or FAE_FORMAT_TSV
    std::string tabsReason; // why tab-separated rather than the engine's CSV
    std::string notWhy;     // for a failure: why it is no delimited text
};

// Asks the engine about the file the engine reads for IN; bDosForm: the
// file may end its lines with LF alone (it was read with --encoding).
Recognition recognizeInput(const Engine& engine, const PreparedInput& input, bool bDosForm);

// The format to read IN in, for ImportSession: lFormat 0 leaves recognition
// to the engine; otherwise it is FAE_FORMAT_CSVD or FAE_FORMAT_TSVD, and
// lShown the format as recognized (0 for --from).
struct ReadFormat {
    uint32_t lFormat = 0;
    uint32_t lShown = 0;
};

// Says in one line on standard error when IN is read as tab-separated
// against the engine's answer; throws CommandError when IN is not
// recognized.
ReadFormat readFormat(const Engine& engine, const PreparedInput& input,
                      const InputOptions& options);

// "tab-separated (TSV)" and the like, as recognize answers.
std::string recognitionText(uint32_t lFormat);
