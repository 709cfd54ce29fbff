// help.cpp - the help texts.
#include "host/commands.h"
#include "platform/charset.h"

namespace {

// Keeps the usage texts as constants and hands out the one for a command name. helpText returns
// the main, formats and recognize texts as they stand, while those of show, count and convert go
// through withInputOptions. That puts the shared block kInputOptions in place of %INPUT%, then the
// platform's encoding hint in place of %ENCODINGS%, which stands inside that block. The constants
// are raw literals: their line breaks and blanks are part of the text, and a closing parenthesis
// directly followed by a double quote would end one early.
constexpr const char* kMainHelp = R"(Usage: sepatext COMMAND [OPTIONS] [FILE...]

Reads and writes DOS delimited text (comma- or tab-separated values, CR LF
line ends, text in code page 850) through the Sepatext engine module, and
converts other text (UTF-8, LF line ends, ...) to and from it.

Commands:
  formats                     list the formats the engine offers
  recognize FILE...           tell for each file whether it is CSV, TSV or
                              plain lines, and why not when it is none
  show FILE                   show the records of a file, and its field map
  count FILE                  count the records and fields of a file
  convert IN OUT              convert a file between CSV and TSV, and
                              between encodings and line ends

FILE and IN may be '-' for standard input, OUT '-' for standard output.

Options for every command:
  --module PATH               the engine module to use (default: the one
                              beside this program)
  --verbose                   tell the steps taken, and every report the
                              engine makes about a failure
  --help                      help on the command
  --version                   the engine's version

Exit status: 0 success, 1 failure, 2 usage error.
Run 'sepatext COMMAND --help' for the options of a command.
)";

// Holds no marker, and helpText returns it without withInputOptions; an %INPUT% added here alone
// would be shown literally.
constexpr const char* kFormatsHelp = R"(Usage: sepatext formats [--module PATH]

Lists the formats the engine module offers: format code, file-name
patterns, default extension, name and description.
)";

// Describes --encoding itself instead of taking the shared block, so --replace and --from do not
// appear. For the encoding names it sends the reader to the convert help, which therefore has to
// keep listing them.
constexpr const char* kRecognizeHelp = R"(Usage: sepatext recognize FILE... [OPTIONS]

Asks the engine whether each file is delimited text it can read, from the
file's first 32000 bytes: comma-separated (CSV), tab-separated (TSV) or
plain lines (read as tab-separated with one field per line). A file the
engine takes for comma-separated whose lines agree on their TABs and not
on their commas is read as tab-separated: the answer says so, with the
engine's. For a file it does not recognize, one line on standard error
says why when that can be told (lines ended by LF alone, a control byte,
too short, empty) and which option reads it.

Options:
  --encoding ENC  the files' encoding (see 'sepatext convert --help'); the
                  engine is asked about the start of each in its DOS form
  --module PATH   the engine module to use

Exit status: 0 when every file was recognized, 1 otherwise.
)";

// The line break right after the opening parenthesis ends the line on which %INPUT% stands, and
// the last one puts --module on a line of its own; without them options would run together.
// Descriptions start after 17 characters, as in the option lists of show, count and convert, so a
// change of that column concerns all four texts.
constexpr const char* kInputOptions = R"(
  --encoding ENC the encoding of the file: utf-8, utf-16, utf-16le,
                 utf-16be, utf-32, us-ascii, latin1, cp1252, cp850,
                 iso-8859-15, koi8-r, shift_jis, gb18030, euc-jp, utf-7,
                 ... or cpNNN: %ENCODINGS%.
                 A file whose bytes are all ASCII is read as it is;
                 other text is converted into a temporary DOS file (code
                 page 850, its line ends kept as they are, so quoted
                 fields keep every byte) that the engine reads, only as
                 far as the records shown where only the first are shown.
                 A byte-order mark is dropped. The characters code page
                 850 lacks are listed, each with its count and first
                 line, unless --replace is given. Without --encoding the
                 file is read as DOS text as it stands.
  --replace CHAR read each character code page 850 lacks as CHAR (one
                 character it has, such as ?); the summary counts them
  --from csv|tsv read the file in this format without recognition: a
                 file of one line, a file the engine takes for another.
                 A file the engine takes for comma-separated whose lines
                 all hold the same number of TABs, and differing numbers
                 of commas, is read as tab-separated, with a note;
                 --from csv keeps it comma-separated.
)";

// Two adjacent literals that the compiler joins into one string. The first ends without a line
// break and the second begins with %INPUT%, whose block brings its own; the indentation between
// them is no part of the text. The convert help refers here for the rule of --select, so what is
// said about blanks and refused numbers has to stay.
constexpr const char* kShowHelp = R"(Usage: sepatext show FILE [OPTIONS]

Shows the records of FILE as an aligned table, text converted from code
page 850 to UTF-8. The column widths come from the first records; on a
terminal the table fits its width and the first screenful is shown.

Options:
  --names        the first row holds the field names (otherwise the
                 fields are named "Feld 1", "Feld 2", ...)
  --head N       only the first N records
  --tail N       only the last N records
  --record N     only record N (the row of names not counted)
  --last         only the last record
  --all          every record, also on a terminal
  --select LIST  only these fields, in this order: numbers from 1 (3),
                 ranges (2-4, 5- for 5 to the last) and names, separated
                 by commas; blanks around an item do not count. A number
                 past the last field is refused, as is a name no field has
                 (the answer names the fields the file has)
  --map          the field map (numbers and names) before the records
  --width N      cut fields at N columns in the table (default 40); on a
                 terminal also the narrowest a column is shown
  --all-columns  on a terminal, every field, also past its width (else
                 the fields that fit at a readable width, and how many
                 more there are)
  --json         the map and the records as one JSON object
  --jsonl        one JSON object per record, one per line
  --raw          keep the bytes of the file (code page 850) unconverted;
                 in JSON each byte from 0x80 up is written as the
                 character of the same number)"
                                  R"(%INPUT%  --module PATH  the engine module to use

In JSON, each record is {"record": N, "values": {"FIELD": "TEXT", ...}},
keyed by field number, or with --names by field name; empty fields are
left out.
)";

// Joined from two literals like the show text. %INPUT% may stand here only once, since
// withInputOptions replaces the first one it finds and a second would be printed.
constexpr const char* kCountHelp = R"(Usage: sepatext count FILE [OPTIONS]

Counts the records of FILE (the rows with data, the row of names not
counted) and its fields (those of the widest row), from one pass over the
file and the engine's field map, without reading the records one by one.
Rows without data, which the engine passes over, and fields whose leading
blanks it drops, are counted too.

Options:
  --names        the first row holds the field names
  --json         the counts as a JSON object)"
                                   R"(%INPUT%  --module PATH  the engine module to use
)";

// Needs the shared block for more than IN: --out-encoding refers to the names under --encoding,
// and the recognize help points here for them too. Without %INPUT% both references would lead
// nowhere.
constexpr const char* kConvertHelp = R"(Usage: sepatext convert IN OUT [OPTIONS]

Reads IN through the engine and writes OUT through it, field numbers kept;
every row of OUT has the columns of IN's field map. A regular OUT is
written to a private folder beside it and takes its place (through a
symbolic link: the link's target) only when the whole file has been
written, with OUT's permissions; on a failure or an interrupt OUT stays as
it was. A file with further names (hard links) is written in place once
the result is complete, under a lock a second convert waits for. Standard
output ('-'), a FIFO and a device are written straight through. OUT must
not be IN, nor a file the user may not write (a read-only one). In a
sticky folder that everyone may write to (/tmp) another user's link or
file is not written, and no file is ever made through a link to nothing.
An IN that changes while it is read is reported.

The engine passes over rows without any data and, in comma mode, drops the
blanks before a field that is not quoted; the summary says how many, and
--strict refuses such a file. A field that holds a NUL byte is refused,
since the engine would end its text there.

Options:
  --to csv|tsv   the format of OUT (default: by OUT's extension .csv or
                 .tsv, else the other format of IN: CSV becomes TSV, TSV
                 and plain lines become CSV)
  --names        IN's first row holds the field names, and OUT begins with
                 a row of those names
  --select LIST  only these fields, in this order: numbers from 1 (3),
                 ranges (2-4, 5- for 5 to the last) and names, separated
                 by commas, by the rule of 'sepatext show --help'
  --out-encoding ENC  the encoding of OUT (default cp850, the engine's
                 own); the names are those of --encoding
  --eol crlf|lf  the line ends of OUT (default crlf); lf turns every CR LF
                 into LF, also inside quoted fields
  --strict       refuse IN when the engine would pass over rows or drop
                 leading blanks, or when IN changed while it was read
  --cut-at-nul   write a field that holds a NUL byte up to it, and count
                 such fields in the summary)"
                                     R"(%INPUT%  --module PATH  the engine module to use

On a terminal a progress bar is shown on standard error; a summary line
(records, fields, bytes, seconds, and what the engine passed over) follows
on standard output, or on standard error when OUT is standard output.
)";

// Works on its own copy, so the constants stay unchanged for the next call. A text without markers
// comes back as it was.
std::string withInputOptions(const char* lpszText) {
    std::string s = lpszText;
    const size_t at = s.find("%INPUT%");
    // The test is needed because replace at npos throws std::out_of_range. The 7 is the length of
    // %INPUT% and must follow a change of the marker: a smaller number leaves its tail in the
    // text, a larger one eats into the blanks before --module.
    if (at != std::string::npos)
        s.replace(at, 7, kInputOptions);
    // This search has to come second: the marker arrives with kInputOptions, so before the first
    // replacement it would not be found and the help would show it literally.
    const size_t enc = s.find("%ENCODINGS%");
    // 11 is nine letters and two percent signs; the full stop after the marker stays and ends the
    // sentence.
    if (enc != std::string::npos)
        s.replace(enc, 11, platformEncodingListHint());
    return s;
}

} // namespace

// Names are compared exactly, case included, so "Show" finds nothing. A new command needs a branch
// here and a line under Commands in kMainHelp.
std::string helpText(const std::string& command) {
    if (command.empty())
        return kMainHelp;
    if (command == "formats")
        return kFormatsHelp;
    if (command == "recognize")
        return kRecognizeHelp;
    // The texts from here on hold %INPUT%; returned directly, they would show the marker instead
    // of the input options.
    if (command == "show")
        return withInputOptions(kShowHelp);
    if (command == "count")
        return withInputOptions(kCountHelp);
    if (command == "convert")
        return withInputOptions(kConvertHelp);
    // An unknown name gives an empty string instead of an error; no known command does, so a
    // caller can tell the two apart.
    return {};
}
