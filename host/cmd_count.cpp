// cmd_count.cpp - sepatext count: how many records and fields a file has,
// without reading its records: the fields from the engine's field map, the
// records and what the rules pass over from a pass of the engine's own
// reading core (row_census.h).
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/import.h"
#include "host/input.h"
#include "host/output.h"
#include "host/progress.h"
#include "host/read_format.h"
#include "host/row_census.h"

namespace {

// Prints how many records and fields one file has, as a sentence or as a JSON object. The format
// settled for the prepared input opens an import session, and the session's comma mode then steers
// the row count. The file is gone over twice, first to count its rows and then for the session's
// field map, with one progress bar across both. The counts are printed only after the session has
// finished, so a failure on the way leaves no half answer.
constexpr const char* kCommand = "sepatext count";

const OptionSpec kOptions[] = {{"--module", true}, {"--names", false}, {"--encoding", true},
                               {"--from", true},   {"--json", false},  {"--verbose", false},
                               {"--replace", true}};

// Only paces the bar during the map pass: 600 MB gives an expected 2 seconds. A wrong rate
// misplaces the bar but changes no count.
constexpr double kMapBytesPerSecond = 300e6;

std::string plural(uint64_t n, const char* lpszOne, const char* lpszMany) {
    return std::to_string(n) + " " + (n == 1 ? lpszOne : lpszMany);
}

} // namespace

int runCount(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, kCommand);
    if (parsed.operands().size() != 1)
        usageError(kCommand, parsed.operands().empty() ? "no file given" : "takes one file");
    const InputOptions inputs = inputOptions(parsed, kCommand);
    const bool bNames = parsed.has("--names");
    const std::string& in = parsed.operands().front();
    const Engine engine(modulePathFrom(parsed));
    // Also used as 0 or 1 in the bar's pass numbers. With a copy there are three passes, counting
    // being pass 1 and the map pass 2; without one there are two, numbered 0 and 1.
    const bool bCopy = in == "-" || inputs.encoding;
    ProgressBar bar("sepatext: counting " + (in == "-" ? std::string("standard input") : in),
                    bCopy + 2);
    const PreparedInput input(in, inputs, &bar);
    const ReadFormat format = readFormat(engine, input, inputs);
    ImportSession session(engine, input.path(), input.shown(), format.lFormat, format.lShown);

    bar.pass(bCopy);
    const double size = static_cast<double>(input.size());
    const RowCounts counts =
        countRows(input.path(), input.shown(), session.commaMode(), [&](uint64_t nRead) {
            if (size > 0)
                bar.update(static_cast<double>(nRead) / size);
        });
    // Checked before the map pass, so a row too wide for the engine's field numbers ends the
    // command with its line named.
    if (counts.nWideRowLine != 0)
        throw CommandError("cannot count " + input.shown() + ": line " +
                           std::to_string(counts.nWideRowLine) + " has " +
                           std::to_string(counts.nWideRowFields) +
                           " fields, more than 32767, the most the engine can number");
    bar.pass(bCopy + 1);
    bar.expect(size / kMapBytesPerSecond);
    session.readMap();
    bar.done();
    session.finish();

    // The row of names is no record; a names row without data is passed
    // over like every such row.
    const bool bNamesRow = bNames && counts.nDataRows > 0 &&
                           firstRowHasData(input.path(), input.shown(), session.commaMode());
    // With 5 rows holding data, the first being the names, this gives 4. A names row without data
    // was never in nDataRows, so nothing is taken off.
    const uint64_t nRecords = counts.nDataRows - (bNamesRow ? 1 : 0);
    const uint64_t nFields = session.fields().size();
    Output& out = standardOutput();
    // The JSON object holds all four counts, zeros included; the sentence below leaves out the
    // last two when they are zero.
    if (parsed.has("--json")) {
        out.put("{\"records\": " + std::to_string(nRecords) +
                ", \"fields\": " + std::to_string(nFields) +
                ", \"rowsWithoutData\": " + std::to_string(counts.nPassedOver) +
                ", \"fieldsWithLeadingBlanksDropped\": " + std::to_string(counts.nBlankCut) +
                "}\n");
        return 0;
    }
    std::string line = input.shown() + ": " + plural(nRecords, "record", "records") + ", " +
                       plural(nFields, "field", "fields");
    if (counts.nPassedOver > 0)
        line += "; " + plural(counts.nPassedOver, "row", "rows") + " without data passed over";
    if (counts.nBlankCut > 0)
        line += "; " + plural(counts.nBlankCut, "field loses", "fields lose") + " leading blanks";
    out.put(line + input.replacedSummary() + "\n");
    return 0;
}
