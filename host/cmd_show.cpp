// cmd_show.cpp - sepatext show: the field map and the records of a file.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/import.h"
#include "host/line_check.h"
#include "host/show_output.h"

#include <memory>
#include <utility>

namespace {

constexpr const char* kCommand = "sepatext show";

const OptionSpec kOptions[] = {{"--module", true}, {"--names", false}, {"--head", true},
                               {"--record", true}, {"--last", false},  {"--json", false},
                               {"--jsonl", false}, {"--raw", false}};

std::unique_ptr<ShowOutput> makeOutput(const ParsedArgs& parsed) {
    const bool bRaw = parsed.has("--raw");
    if (parsed.has("--json"))
        return makeJsonOutput(bRaw);
    if (parsed.has("--jsonl"))
        return makeJsonLinesOutput(bRaw);
    return makeTableOutput(bRaw);
}

// Record n, read in order from the first.
bool readCounting(ImportSession& session, long n, RecordBuffer* lpRecord) {
    for (long i = 1; session.read(i == 1 ? FAE_MODE_FIRST : FAE_MODE_NEXT, lpRecord); ++i)
        if (i == n)
            return true;
    return false;
}

// The last record and its number, read in order from the first.
bool readLast(ImportSession& session, RecordBuffer* lpRecord, long* lpnNumber) {
    RecordBuffer next;
    if (!session.read(FAE_MODE_FIRST, lpRecord))
        return false;
    *lpnNumber = 1;
    while (session.read(FAE_MODE_NEXT, &next)) {
        std::swap(*lpRecord, next);
        ++*lpnNumber;
    }
    return true;
}

} // namespace

int runShow(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, kCommand);
    if (parsed.operands().size() != 1)
        usageError(kCommand, parsed.operands().empty() ? "no file given" : "takes one file");
    const int nChoices = parsed.has("--head") + parsed.has("--record") + parsed.has("--last");
    if (nChoices > 1)
        usageError(kCommand, "--head, --record and --last exclude each other");
    if (parsed.has("--json") && parsed.has("--jsonl"))
        usageError(kCommand, "--json and --jsonl exclude each other");
    const long nHead = parsed.has("--head") ? parsed.number("--head", 0, 0x7FFFFFFF) : -1;
    const long nRecord = parsed.has("--record") ? parsed.number("--record", 1, 0x7FFF) : 0;

    const std::string& path = parsed.operands().front();
    const Engine engine(modulePathFrom(parsed));
    ImportSession session(engine, path, parsed.has("--names"));
    std::unique_ptr<ShowOutput> out = makeOutput(parsed);
    const ShowHeader header{path, session.format(), parsed.has("--names"), &session.fields()};

    RecordBuffer record;
    // The engine finds a record by number, or the last one, by counting
    // lines; where lines and records differ the records are counted here.
    long nLines = 0;
    const bool bByLines = (nRecord > 0 || parsed.has("--last")) &&
                          linesAreRecords(path, session.format() == FAE_FORMAT_CSV, &nLines);
    if (nRecord > 0) {
        const bool bFound = bByLines
                                ? session.read(FAE_MODE_AT, &record, static_cast<int16_t>(nRecord))
                                : readCounting(session, nRecord, &record);
        if (!bFound)
            throw CommandError(path + " has no record " + std::to_string(nRecord));
        out->begin(header);
        out->record(nRecord, record);
    } else if (parsed.has("--last")) {
        out->begin(header);
        long nLast = nLines - (parsed.has("--names") ? 1 : 0);
        if (bByLines ? session.read(FAE_MODE_LAST, &record) : readLast(session, &record, &nLast))
            out->record(nLast, record);
    } else {
        out->begin(header);
        long n = 0;
        while ((nHead < 0 || n < nHead) &&
               session.read(n == 0 ? FAE_MODE_FIRST : FAE_MODE_NEXT, &record))
            out->record(++n, record);
    }
    session.finish();
    out->end();
    return 0;
}
