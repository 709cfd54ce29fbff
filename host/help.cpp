// help.cpp - the help texts.
#include "host/commands.h"

namespace {

constexpr const char* kMainHelp = R"(Usage: sepatext COMMAND [OPTIONS] [FILE...]

Reads and writes DOS delimited text (comma- or tab-separated values, CR LF
line ends, text in code page 850) through the Sepatext engine module.

Commands:
  formats                     list the formats the engine offers
  recognize FILE...           tell for each file whether it is CSV, TSV or
                              plain lines, and why not when it is none
  show FILE                   show the fields and records of a file
  convert IN OUT              convert a file between CSV and TSV

Options for every command:
  --module PATH               the engine module to use (default: the one
                              beside this program)
  --help                      help on the command
  --version                   the engine's version

Exit status: 0 success, 1 failure, 2 usage error.
Run 'sepatext COMMAND --help' for the options of a command.
)";

constexpr const char* kFormatsHelp = R"(Usage: sepatext formats [--module PATH]

Lists the formats the engine module offers: format code, file-name
patterns, default extension, name and description.
)";

constexpr const char* kRecognizeHelp = R"(Usage: sepatext recognize FILE... [--module PATH]

Asks the engine whether each file is delimited text it can read, from the
file's first 32000 bytes: comma-separated (CSV), tab-separated (TSV) or
plain lines (read as tab-separated with one field per line). For a file
it does not recognize, one line on standard error says why when that can
be told (lines ended by LF alone, a control byte, too short, empty).

Exit status: 0 when every file was recognized, 1 otherwise.
)";

constexpr const char* kShowHelp = R"(Usage: sepatext show FILE [OPTIONS]

Shows the field map of FILE (numbers and names) and its records as an
aligned table, text converted from code page 850 to UTF-8.

Options:
  --names        the first row holds the field names (otherwise the
                 fields are named "Feld 1", "Feld 2", ...)
  --head N       only the first N records
  --record N     only record N (1 to 32767, the row of names not counted)
  --last         only the last record
  --json         the map and the records as one JSON object
  --jsonl        one JSON object per record, one per line
  --raw          keep the bytes of the file (code page 850) unconverted;
                 in JSON each byte from 0x80 up is written as the
                 character of the same number
  --module PATH  the engine module to use

In JSON, each record is {"record": N, "values": {"FIELD": "TEXT", ...}},
keyed by field number; empty fields are left out.
)";

constexpr const char* kConvertHelp = R"(Usage: sepatext convert IN OUT [OPTIONS]

Reads IN through the engine and writes OUT through it, field numbers kept;
every row of OUT has the columns of IN's field map. OUT is written to a
temporary file beside it and takes OUT's place only when the whole file
has been written; on a failure an existing OUT stays as it was. OUT must
not be IN.

Options:
  --to csv|tsv   the format of OUT (default: by OUT's extension .csv or
                 .tsv, else the other format of IN: CSV becomes TSV, TSV
                 and plain lines become CSV)
  --names        IN's first row holds the field names, and OUT begins with
                 a row of those names
  --module PATH  the engine module to use

On a terminal a progress bar is shown on standard error; a summary line
(records, fields, bytes, seconds) follows on standard output.
)";

} // namespace

std::string helpText(const std::string& command) {
    if (command.empty())
        return kMainHelp;
    if (command == "formats")
        return kFormatsHelp;
    if (command == "recognize")
        return kRecognizeHelp;
    if (command == "show")
        return kShowHelp;
    if (command == "convert")
        return kConvertHelp;
    return {};
}
