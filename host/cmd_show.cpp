// cmd_show.cpp - sepatext show: the records of a file, and its field map.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/fields.h"
#include "host/first_part.h"
#include "host/import.h"
#include "host/input.h"
#include "host/output.h"
#include "host/progress.h"
#include "host/read_format.h"
#include "host/row_census.h"
#include "host/show_output.h"
#include "host/sniff_reason.h"

#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>

namespace {

constexpr const char* kCommand = "sepatext show";

const OptionSpec kOptions[] = {
    {"--module", true},  {"--names", false},      {"--head", true}, {"--tail", true},
    {"--record", true},  {"--last", false},       {"--all", false}, {"--json", false},
    {"--jsonl", false},  {"--raw", false},        {"--map", false}, {"--width", true},
    {"--select", true},  {"--encoding", true},    {"--from", true}, {"--verbose", false},
    {"--replace", true}, {"--all-columns", false}};

// The engine's map pass reads this many bytes a second, about; the bar
// moves on by it while the pass tells nothing.
constexpr double kMapBytesPerSecond = 300e6;

// The terminal's size, COLUMNS and LINES taking precedence as in other
// tools; false when standard output is no terminal.
bool screenSize(int* lpnColumns, int* lpnRows) {
    if (!standardOutput().isTerminal())
        return false;
    int nColumns = 80;
    int nRows = 24;
    platformTerminalSize(&nColumns, &nRows);
    if (const char* c = std::getenv("COLUMNS"); c && std::atoi(c) > 0)
        nColumns = std::atoi(c);
    if (const char* r = std::getenv("LINES"); r && std::atoi(r) > 0)
        nRows = std::atoi(r);
    *lpnColumns = nColumns;
    *lpnRows = nRows;
    return true;
}

// The records of the file in order, past the row of names when it holds
// names, each with its number. The engine is given no names flag: the row
// of names is read as a record, with its whole text, when it holds data.
class RecordReader {
  public:
    // nBefore: the engine's records before the first one shown (1 for a
    // row of names with data).
    RecordReader(ImportSession& session, long nBefore) : s_(session), nBefore_(nBefore) {}

    // Reads the row of names; false when the file has no row at all.
    bool readNames(RecordBuffer* lpNames) {
        bStarted_ = true;
        return s_.read(FAE_MODE_FIRST, lpNames, 0);
    }
    // The next record; false at the end.
    bool next(RecordBuffer* lpOut) {
        const int16_t wMode = bStarted_ ? FAE_MODE_NEXT : FAE_MODE_FIRST;
        bStarted_ = true;
        if (!s_.read(wMode, lpOut, nLast_ + 1))
            return false;
        ++nLast_;
        return true;
    }
    // Record n, by number: the engine finds records up to 32767 by number;
    // further ones are read forward from there.
    bool byNumber(long n, RecordBuffer* lpOut) {
        const long nAt = std::min<long>(n + nBefore_, 0x7FFF);
        bStarted_ = true;
        if (!s_.read(FAE_MODE_AT, lpOut, n, static_cast<int16_t>(nAt)))
            return false;
        nLast_ = nAt - nBefore_;
        while (nLast_ < n)
            if (!next(lpOut))
                return false;
        return true;
    }
    // The last record, whose number the caller knows.
    bool last(RecordBuffer* lpOut, long nNumber) {
        bStarted_ = true;
        nLast_ = nNumber;
        return s_.read(FAE_MODE_LAST, lpOut, nNumber);
    }
    long number() const { return nLast_; }

  private:
    ImportSession& s_;
    long nBefore_;
    bool bStarted_ = false;
    long nLast_ = 0;
};

std::unique_ptr<ShowOutput> makeOutput(const ParsedArgs& parsed, int nScreenColumns) {
    const bool bRaw = parsed.has("--raw");
    const bool bNames = parsed.has("--names");
    if (parsed.has("--json"))
        return makeJsonOutput(bRaw, bNames);
    if (parsed.has("--jsonl"))
        return makeJsonLinesOutput(bRaw, bNames);
    TableOptions o;
    o.bRaw = bRaw;
    o.bMap = parsed.has("--map");
    o.nScreenColumns = nScreenColumns;
    if (parsed.has("--width")) {
        o.nCellWidth = static_cast<size_t>(parsed.number("--width", 1, 100000));
        o.bWidthGiven = true;
    }
    o.bAllColumns = parsed.has("--all-columns");
    return makeTableOutput(o);
}

} // namespace

int runShow(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, kCommand);
    if (parsed.operands().size() != 1)
        usageError(kCommand, parsed.operands().empty() ? "no file given" : "takes one file");
    const int nChoices = parsed.has("--head") + parsed.has("--tail") + parsed.has("--record") +
                         parsed.has("--last") + parsed.has("--all");
    if (nChoices > 1)
        usageError(kCommand, "--head, --tail, --record, --last and --all exclude each other");
    if (parsed.has("--json") && parsed.has("--jsonl"))
        usageError(kCommand, "--json and --jsonl exclude each other");
    if (parsed.has("--map") && (parsed.has("--json") || parsed.has("--jsonl")))
        usageError(kCommand, "--map is for the table; --json holds the map anyway");
    const long nHead = parsed.has("--head") ? parsed.number("--head", 0, 0x7FFFFFFF) : -1;
    const long nTail = parsed.has("--tail") ? parsed.number("--tail", 0, 0x7FFFFFFF) : -1;
    const long nRecord = parsed.has("--record") ? parsed.number("--record", 1, 0x7FFFFFFF) : 0;
    const bool bLast = parsed.has("--last");
    const bool bNames = parsed.has("--names");
    std::optional<Selection> selection;
    if (const auto columns = parsed.value("--select"))
        selection.emplace(*columns, kCommand);
    InputOptions inputs = inputOptions(parsed, kCommand);
    const bool bTable = !parsed.has("--json") && !parsed.has("--jsonl");
    int nScreenColumns = 0;
    int nScreenRows = 0;
    const bool bScreen = bTable && screenSize(&nScreenColumns, &nScreenRows);
    // A terminal gets a first screenful unless more is asked for.
    long nLimit = nHead;
    if (bScreen && nChoices == 0)
        nLimit = std::max(nScreenRows - 6, 5);

    std::unique_ptr<ShowOutput> out = makeOutput(parsed, bScreen ? nScreenColumns : 0);
    const Engine engine(modulePathFrom(parsed));
    const std::string& in = parsed.operands().front();
    // The whole map is read first only where it is needed; otherwise the
    // records stream from the start of the file.
    const bool bMap = parsed.has("--map") || parsed.has("--json") || nRecord > 0 || bLast ||
                      (selection && selection->needsFieldCount(bNames));
    const bool bCopy = in == "-" || inputs.encoding;
    ProgressBar bar("sepatext: reading " + (in == "-" ? std::string("standard input") : in),
                    bCopy + bLast + bMap + 1);
    // Only the records shown are converted where nothing asks for a pass
    // over the whole file; the field map then covers that part alone.
    const long nShownRows = nRecord > 0 ? nRecord : nLimit;
    inputs.bFirstPartOnly = nShownRows >= 0 && !bLast && !parsed.has("--map") &&
                            !parsed.has("--json") &&
                            !(selection && selection->needsFieldCount(bNames));
    PreparedInput input(in, inputs, &bar);
    const ReadFormat format = readFormat(engine, input, inputs);
    if (input.partial())
        coverFirstRows(engine, input, format, nShownRows + (bNames ? 1 : 0));
    const bool bWholeMap = bMap && !input.partial();
    ImportSession session(engine, input.path(), input.shown(), format.lFormat, format.lShown);
    if (!input.copied() && !inputs.encoding)
        if (const std::string hint = encodingHint(input.path(), input.shown()); !hint.empty())
            printMessage("note: " + hint);
    // What the command reads of the file itself comes before the engine
    // opens it (on Windows it holds the file for itself). A first row
    // without data is passed over by the reading: its names are all empty.
    const bool bNamesRowData =
        bNames && firstRowHasData(input.path(), input.shown(), session.commaMode());
    // The engine finds a record by number and the last record itself; the
    // last one's number is the count of the rows with data, from a pass of
    // the engine's reading core (row_census.h).
    long nDataRows = 0;
    if (bLast) {
        bar.pass(bCopy);
        const double size = static_cast<double>(input.size());
        nDataRows = static_cast<long>(
            countRows(input.path(), input.shown(), session.commaMode(), [&](uint64_t nRead) {
                if (size > 0)
                    bar.update(static_cast<double>(nRead) / size);
            }).nDataRows);
    }
    if (bMap) {
        bar.pass(bCopy + bLast);
        bar.expect(static_cast<double>(input.size()) / kMapBytesPerSecond);
        session.readMap();
    }
    bar.pass(bCopy + bLast + bMap);
    session.open();

    FieldNames names(fieldNamePrefix(engine));
    const long nBefore = bNames && bNamesRowData ? 1 : 0;
    RecordReader reader(session, nBefore);
    RecordBuffer record;
    if (bNames && bNamesRowData && reader.readNames(&record))
        names.setNamesRow(record);
    else if (bNames)
        names.setNamesRow(RecordBuffer());
    ShowHeader header{input.shown(), session.format(),
                      bNames,        bWholeMap ? &session.fields() : nullptr,
                      &names,        {}};
    if (selection)
        header.columns =
            selection->resolve(names, bWholeMap ? static_cast<int>(session.fields().size()) : 0);

    out->begin(header);
    // Output to the terminal the bar is drawn on ends the bar.
    auto emit = [&](long n, const RecordBuffer& r) {
        if (standardOutput().isTerminal())
            bar.hide();
        out->record(n, r);
    };
    auto progress = [&] { bar.update(session.percent() / 100.0); };
    bool bMore = false;
    if (nRecord > 0 || bLast) {
        bool bFound = false;
        long nFound = nRecord;
        if (nRecord > 0) {
            bFound = reader.byNumber(nRecord, &record);
        } else {
            nFound = nDataRows - nBefore;
            bFound = nFound > 0 && reader.last(&record, nFound);
        }
        if (nRecord > 0 && !bFound)
            throw CommandError(input.shown() + " has no record " + std::to_string(nRecord));
        if (bFound)
            emit(nFound, record);
    } else if (nTail >= 0) {
        std::deque<std::pair<long, RecordBuffer>> last;
        while (nTail > 0 && reader.next(&record)) {
            checkInterrupted();
            progress();
            if (static_cast<long>(last.size()) == nTail) {
                std::swap(last.front().second, record);
                last.push_back(std::move(last.front()));
                last.pop_front();
                last.back().first = reader.number();
            } else {
                last.emplace_back(reader.number(), record);
            }
        }
        for (const auto& [n, r] : last)
            emit(n, r);
    } else {
        long n = 0;
        while ((nLimit < 0 || n < nLimit) && reader.next(&record)) {
            checkInterrupted();
            progress();
            emit(++n, record);
        }
        // A first screenful says whether more follows.
        bMore = nLimit >= 0 && nHead < 0 && reader.next(&record);
    }
    bar.done();
    session.finish();
    out->end(bMore);
    if (const std::string replaced = input.replacedSummary(); !replaced.empty()) {
        standardOutput().flush();
        printMessage("note: " + input.shown() + ": " + replaced.substr(2));
    }
    return 0;
}
