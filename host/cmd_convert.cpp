// cmd_convert.cpp - sepatext convert: a file read through one engine
// instance and written through another.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/export.h"
#include "host/failure.h"
#include "host/fields.h"
#include "host/import.h"
#include "host/input.h"
#include "host/out_target.h"
#include "host/output.h"
#include "host/progress.h"
#include "host/read_format.h"
#include "host/row_census.h"
#include "host/row_ends.h"
#include "host/transcode.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Converts one delimited text file into another in passes, and refuses bad input before OUT is
// touched. The command line becomes a ConvertPlan, the input's rows are counted and checked, and
// the engine then maps the file. Records next go one at a time from an ImportSession through a
// RecordBuffer into an ExportSession, which writes a temporary file. placeResult at last turns
// that file into OUT, converting it where the plan asks. The order matters: the columns can be
// chosen after the map is read, and a names row read there decides how the record loop starts.
constexpr const char* kCommand = "sepatext convert";

// The flag tells parseArgs whether a value follows. An option missing from this list is refused as
// unknown, even where a helper called later would look for it.
const OptionSpec kOptions[] = {
    {"--module", true},  {"--to", true},           {"--names", false},   {"--encoding", true},
    {"--from", true},    {"--out-encoding", true}, {"--eol", true},      {"--select", true},
    {"--strict", false}, {"--cut-at-nul", false},  {"--verbose", false}, {"--replace", true}};

// The engine's map pass reads this many bytes a second, about.
constexpr double kMapBytesPerSecond = 300e6;

// Changes ASCII letters and no other byte, whatever the locale, so ".CSV" becomes ".csv" while the
// bytes of a non-ASCII name stay as they are.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The catalogue code OUT is written in.
uint32_t chooseFormat(const ParsedArgs& parsed, const std::string& out, bool bInComma) {
    // --to wins over OUT's extension. planOf has refused all values but csv and tsv, so whatever
    // is not csv here is tsv.
    if (const auto to = parsed.value("--to"))
        return lower(*to) == "csv" ? FAE_FORMAT_CSVD : FAE_FORMAT_TSVD;
    // Standard output has no extension, so it falls through to the choice by the input's format.
    const std::string ext = out == "-" ? "" : lower(fs::path(out).extension().string());
    if (ext == ".csv")
        return FAE_FORMAT_CSVD;
    if (ext == ".tsv")
        return FAE_FORMAT_TSVD;
    // With nothing to go by, OUT gets the other format: comma-separated input becomes
    // tab-separated, and the reverse.
    return bInComma ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD;
}

// Asks the file system first, which also recognises one file under two names, such as a link.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    // Where the file system finds no match, as when OUT does not exist yet, the spelled-out paths
    // are compared: "a.csv" and "./a.csv" come out equal.
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    return !ec && pa == pb;
}

std::string plural(uint64_t n, const char* lpszOne, const char* lpszMany) {
    return std::to_string(n) + " " + (n == 1 ? lpszOne : lpszMany);
}

// Counts what passes; optionally passes it on.
class CountingSink : public ByteSink {
  public:
    // The next sink is borrowed and must outlive this one. With a null pointer the bytes are
    // counted and dropped, which placeResult uses for a trial run.
    explicit CountingSink(ByteSink* lpNext) : lpNext_(lpNext) {}
    void write(const char* lpData, size_t n) override {
        nBytes_ += n;
        if (lpNext_)
            lpNext_->write(lpData, n);
    }
    uint64_t bytes() const { return nBytes_; }

  private:
    ByteSink* lpNext_;
    uint64_t nBytes_ = 0;
};

// The checks on what the engine would pass over or drop.
void checkRows(const RowCounts& counts, const std::string& shown, bool bStrict) {
    if (counts.nWideRowLine != 0)
        throw CommandError("cannot convert " + shown + ": line " +
                           std::to_string(counts.nWideRowLine) + " has " +
                           std::to_string(counts.nWideRowFields) +
                           " fields, more than 32767, the most the engine can number; nothing was "
                           "written");
    // Without --strict the remaining findings do not stop the conversion; summaryOf reports them
    // at the end.
    if (!bStrict)
        return;
    if (counts.nPassedOver > 0)
        throw CommandError(
            "cannot convert " + shown + ": line " + std::to_string(counts.nFirstPassedOverLine) +
            " is a row without data, which the engine passes over (" +
            plural(counts.nPassedOver, "such row", "such rows") + "; --strict refuses them)");
    if (counts.nBlankCut > 0)
        throw CommandError(
            "cannot convert " + shown + ": line " + std::to_string(counts.nFirstBlankCutLine) +
            " has a field with leading blanks, which the engine drops in comma "
            "mode (" +
            plural(counts.nBlankCut, "such field", "such fields") + "; --strict refuses them)");
}

// A field holding a NUL byte: the engine's writer ends a text at it.
// Returns the fields so cut when bCut allows it; refuses otherwise.
// nRecord: the record's number, 0 for the row of names.
uint64_t checkNul(const RecordBuffer& rec, long nRecord, const std::string& shown, bool bCut) {
    // Counts fields, not NUL bytes: a field with two of them adds one.
    uint64_t nCut = 0;
    for (size_t i = 0; i < rec.size(); ++i) {
        const std::string_view t = rec.text(i);
        if (std::memchr(t.data(), 0, t.size()) == nullptr)
            continue;
        // The message can say that nothing was written because the records so far went to the
        // temporary file, and OUT receives it in placeResult, after the last record has passed.
        if (!bCut)
            throw CommandError("cannot convert " + shown + ": field " +
                               std::to_string(rec.number(i)) + " of " +
                               (nRecord > 0 ? "record " + std::to_string(nRecord)
                                            : std::string("the row of names")) +
                               " holds a NUL byte, where the engine would end its text and lose "
                               "the rest; nothing was written (--cut-at-nul writes the text up "
                               "to it)");
        // The text itself stays whole here; the engine's writer does the cutting.
        ++nCut;
    }
    return nCut;
}

// What the command line asks of a conversion.
struct ConvertPlan {
    std::string in;
    std::string out;
    bool bNames = false;
    bool bLf = false; // --eol lf
    Encoding outEncoding = Encoding::dos();
    bool bConvertOut = false; // OUT is not the engine's DOS text as it stands
    // Empty means every field of the input in its own order.
    std::optional<Selection> selection;
    InputOptions inputs;
    bool bStrict = false;
    bool bCutAtNul = false;
};

// Runs before the engine is loaded or the input opened, so a mistake on the command line costs no
// work.
ConvertPlan planOf(const ParsedArgs& parsed) {
    if (parsed.operands().size() != 2)
        usageError(kCommand, "takes two files, IN and OUT");
    ConvertPlan plan;
    plan.in = parsed.operands()[0];
    plan.out = parsed.operands()[1];
    plan.bNames = parsed.has("--names");
    // This check is what lets chooseFormat treat every value other than csv as tsv.
    if (const auto to = parsed.value("--to"); to && lower(*to) != "csv" && lower(*to) != "tsv")
        usageError(kCommand, "--to takes csv or tsv, not '" + *to + "'");
    const std::string eol = lower(parsed.value("--eol").value_or("crlf"));
    if (eol != "crlf" && eol != "lf")
        usageError(kCommand, "--eol takes crlf or lf, not '" + eol + "'");
    plan.bLf = eol == "lf";
    if (parsed.has("--out-encoding"))
        plan.outEncoding =
            encodingOption(*parsed.value("--out-encoding"), "--out-encoding", kCommand);
    // The engine writes DOS text with CR LF. Either another encoding or --eol lf calls for a
    // further pass; --eol crlf with the DOS encoding does not.
    plan.bConvertOut = !plan.outEncoding.isDos() || plan.bLf;
    // The list is matched to fields later, in chooseColumns, once the names and the field count
    // are known.
    if (const auto columns = parsed.value("--select"))
        plan.selection.emplace(*columns, kCommand);
    plan.inputs = inputOptions(parsed, kCommand);
    plan.bStrict = parsed.has("--strict");
    plan.bCutAtNul = parsed.has("--cut-at-nul");
    return plan;
}

// The fields that go out, in their order, and their names.
struct OutColumns {
    FieldNames names;
    // Field numbers of the input, counted from 1, in output order: with 3 and 1 here, input field
    // 3 goes out as field 1 and input field 1 as field 2.
    std::vector<int> columns;
    bool bStarted = false; // the reading has begun (the names row was read)
};

// Call it once, after readMap and open and before writeRecords: with --names it may read the first
// row, which moves the reader on.
OutColumns chooseColumns(const ConvertPlan& plan, const Engine& engine, ImportSession& reader,
                         const PreparedInput& input, bool bNamesRowData, RecordBuffer& record) {
    OutColumns out{FieldNames(fieldNamePrefix(engine)), {}, false};
    const int nColumns = static_cast<int>(reader.fields().size());
    if (plan.bNames) {
        // A names row without data is passed over by the reading: its
        // names are all empty.
        if (bNamesRowData && reader.read(FAE_MODE_FIRST, &record, 0))
            out.names.setNamesRow(record);
        else
            out.names.setNamesRow(RecordBuffer());
        out.bStarted = true;
    }
    if (plan.selection)
        out.columns = plan.selection->resolve(out.names, nColumns);
    else
        for (int f = 1; f <= nColumns; ++f)
            out.columns.push_back(f);
    // The limit holds for the outgoing fields too, because writeRecords numbers them in an
    // int16_t, which ends at 32767.
    if (out.columns.size() > kMaxFields)
        throw CommandError("cannot convert " + input.shown() + ": " +
                           std::to_string(out.columns.size()) +
                           " fields chosen, more than 32767, the most the engine can number");
    return out;
}

// What the engine's writing made.
struct Written {
    // Records of data; the names row is not among them, though its cut fields do count in nNulCut.
    long nRecords = 0;
    uint64_t nNulCut = 0;
};

// Every record read through one instance and written through another into
// the file at path, the names row first when there is one.
Written writeRecords(const ConvertPlan& plan, const Engine& engine, ImportSession& reader,
                     OutColumns& cols, RecordBuffer& record, const std::string& path,
                     uint32_t lOutFormat, const OutTarget& target, const std::string& shown,
                     ProgressBar& bar) {
    Written w;
    const int nOutColumns = static_cast<int>(cols.columns.size());
    ExportSession writer(engine, path, lOutFormat, target.shown());
    writer.writeMap();
    // The names go out as an ordinary record, numbered anew from 1 in output order.
    if (plan.bNames) {
        RecordBuffer row;
        for (int k = 0; k < nOutColumns; ++k) {
            const std::string name = cols.names.name(cols.columns[static_cast<size_t>(k)]);
            row.add(static_cast<int16_t>(k + 1), name.data(), name.size());
        }
        // Record number 0 makes a refusal speak of the row of names.
        w.nNulCut += checkNul(row, 0, shown, plan.bCutAtNul);
        writer.writeRecord(row, nOutColumns);
    }
    RecordBuffer chosen;
    // Starts with FAE_MODE_FIRST unless chooseColumns has begun the reading; starting over then
    // would deliver the names row again as data. The number passed is that of the record about to
    // be read, so the first data record is 1 either way.
    while (reader.read(cols.bStarted ? FAE_MODE_NEXT : FAE_MODE_FIRST, &record, w.nRecords + 1)) {
        cols.bStarted = true;
        checkInterrupted();
        w.nNulCut += checkNul(record, w.nRecords + 1, shown, plan.bCutAtNul);
        if (plan.selection) {
            selectFields(record, cols.columns, false, &chosen);
            writer.writeRecord(chosen, nOutColumns);
        } else {
            writer.writeRecord(record, nOutColumns);
        }
        ++w.nRecords;
        bar.update(reader.percent() / 100.0);
    }
    // The writer must be finished before placeResult measures, reads or moves the file.
    writer.finish();
    return w;
}

// The engine's file at written becomes OUT: converted into OUT's encoding
// and line ends, poured into a stream, or put in place as it is. Answers
// the bytes OUT received.
uint64_t placeResult(const ConvertPlan& plan, TempFile& written, uint32_t lOutFormat,
                     const OutTarget& target, ProgressBar& bar) {
    // Nothing to convert and a real file as target: runConvert had this temporary file made by the
    // target itself, so it can become OUT directly. Its size is taken while the path still names
    // it.
    if (!plan.bConvertOut && !target.isStream()) {
        std::error_code ec;
        const uint64_t nBytes = fs::file_size(written.path(), ec);
        target.place(written);
        return nBytes;
    }
    std::error_code ec;
    const double writtenSize = static_cast<double>(fs::file_size(written.path(), ec));
    const ByteProgress progress = [&](uint64_t nRead) {
        // An empty file would make this a division by zero.
        if (writtenSize > 0)
            bar.update(static_cast<double>(nRead) / writtenSize);
    };
    // Each call opens the engine's file afresh and reads it from the start, so that it can run
    // twice, once for trial and once for good.
    auto pour = [&](ByteSink& sink) {
        FileSource source(written.path(), "the engine's output");
        if (!plan.bConvertOut) {
            copyBytes(source, sink, progress);
            return;
        }
        // --eol lf: the line ends that end rows, as the reading rules
        // find them in the engine's output.
        std::optional<RowEnds> rowEnds;
        if (plan.bLf)
            rowEnds.emplace(written.path(), "the engine's output", lOutFormat == FAE_FORMAT_CSVD);
        // Without --eol lf no row ends are passed, and the line ends stay as the engine wrote
        // them.
        convertFromDos(source, plan.outEncoding, rowEnds ? &*rowEnds : nullptr, sink,
                       target.shown(), progress);
    };
    if (target.isStream()) {
        // A stream cannot be taken back: the whole text is converted
        // once without writing when the encoding may lack a character.
        if (plan.bConvertOut && !plan.outEncoding.holdsAllOfDos()) {
            // A failure in this trial run comes before openStream, when no byte has gone out.
            CountingSink nowhere(nullptr);
            pour(nowhere);
        }
        const std::unique_ptr<ByteSink> stream = target.openStream();
        CountingSink counted(stream.get());
        pour(counted);
        if (auto* file = dynamic_cast<FileSink*>(stream.get()))
            file->close();
        return counted.bytes();
    }
    // Converted text goes into a second temporary file, so a conversion that fails midway never
    // reaches place.
    TempFile result = target.newResultFile();
    FileSink sink(result.path(), target.shown());
    CountingSink counted(&sink);
    pour(counted);
    // Closed before it is placed, so that OUT is complete when it appears under its name.
    sink.close();
    target.place(result);
    return counted.bytes();
}

// The one line that tells what was converted and what the rules dropped.
std::string summaryOf(const std::string& inShown, const OutTarget& target, uint32_t lOutFormat,
                      const Written& w, size_t nOutColumns, uint64_t nBytes, double seconds,
                      const RowCounts& counts) {
    // The byte count takes at most 20 digits, and snprintf cuts a text that is too long instead of
    // overrunning the buffer.
    char szTail[64];
    std::snprintf(szTail, sizeof szTail, ", %llu bytes, %.2f s",
                  static_cast<unsigned long long>(nBytes), seconds);
    std::string summary = inShown + " -> " + target.shown() + " (" +
                          (lOutFormat == FAE_FORMAT_CSVD ? "comma-separated" : "tab-separated") +
                          "): " + plural(static_cast<uint64_t>(w.nRecords), "record", "records") +
                          ", " + plural(nOutColumns, "field", "fields") + szTail;
    if (counts.nPassedOver > 0)
        summary += "; " + plural(counts.nPassedOver, "row", "rows") +
                   " without data passed over (the first at line " +
                   std::to_string(counts.nFirstPassedOverLine) + ")";
    if (counts.nBlankCut > 0)
        summary += "; " + plural(counts.nBlankCut, "field", "fields") +
                   " lost leading blanks (the first at line " +
                   std::to_string(counts.nFirstBlankCutLine) + ")";
    // Above zero only with --cut-at-nul, since checkNul throws otherwise.
    if (w.nNulCut > 0)
        summary += "; " + plural(w.nNulCut, "field", "fields") + " cut at a NUL byte";
    return summary;
}

} // namespace

int runConvert(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, kCommand);
    const ConvertPlan plan = planOf(parsed);
    const OutTarget target(plan.out);
    // Standard input and output have no path to compare.
    if (plan.in != "-" && !target.isStdout() && sameFile(plan.in, target.file()))
        throw CommandError("will not convert " + plan.in +
                           " into itself: IN and OUT are the same file");

    const auto start = std::chrono::steady_clock::now();
    const Engine engine(modulePathFrom(parsed));
    const bool bCopy = plan.in == "-" || plan.inputs.encoding;
    // Each condition adds 0 or 1 to the three fixed passes: counting, map and records. A plain
    // file to a plain file takes 3; standard input with --eol lf takes 1 + 3 + 1 = 5. The
    // conditions must match those that advance nPass below.
    const int nPasses = bCopy + 3 + (plan.bConvertOut || target.isStream());
    ProgressBar bar("sepatext: converting " +
                        (plan.in == "-" ? std::string("standard input") : plan.in),
                    nPasses, !(target.isStdout() && standardOutput().isTerminal()));
    int nPass = 0;
    const PreparedInput input(plan.in, plan.inputs, &bar);
    // Where the input is copied first, that is pass 0 and the counting becomes pass 1.
    nPass += bCopy;
    const ReadFormat format = readFormat(engine, input, plan.inputs);
    // Made before the output format is chosen, because chooseFormat may need the reader's comma
    // mode.
    ImportSession reader(engine, input.path(), input.shown(), format.lFormat, format.lShown);
    const uint32_t lOutFormat = chooseFormat(parsed, plan.out, reader.commaMode());

    // What the engine would pass over or drop, before anything is written.
    bar.pass(nPass++);
    const double size = static_cast<double>(input.size());
    const RowCounts counts =
        countRows(input.path(), input.shown(), reader.commaMode(), [&](uint64_t nRead) {
            if (size > 0)
                bar.update(static_cast<double>(nRead) / size);
        });
    checkRows(counts, input.shown(), plan.bStrict);
    // Tells chooseColumns whether the first row will be delivered at all; otherwise the first data
    // record would be taken for the names.
    const bool bNamesRowData =
        plan.bNames && firstRowHasData(input.path(), input.shown(), reader.commaMode());

    bar.pass(nPass++);
    // The map pass gets an expected duration instead of byte counts: 600,000,000 bytes give 2
    // seconds.
    bar.expect(size / kMapBytesPerSecond);
    reader.readMap();
    reader.open();

    RecordBuffer record;
    OutColumns cols = chooseColumns(plan, engine, reader, input, bNamesRowData, record);
    // The engine writes a file of its own: beside OUT when it becomes OUT
    // as it is, else in the temporary folder.
    TempFile written = plan.bConvertOut || target.isStream() ? newTempFile(".dos")
                                                             : target.newResultFile(kMaxEnginePath);
    note("the engine writes " + written.path());
    bar.pass(nPass++);
    const Written w = writeRecords(plan, engine, reader, cols, record, written.path(), lOutFormat,
                                   target, input.shown(), bar);
    reader.finish();
    // Several passes have read the input, and their findings belong together only if it stayed the
    // same. The check stands before placeResult, while OUT is still untouched.
    input.checkUnchanged("convert", plan.bStrict);

    if (plan.bConvertOut || target.isStream())
        bar.pass(nPass++);
    const uint64_t nBytes = placeResult(plan, written, lOutFormat, target, bar);
    bar.update(1.0);
    bar.done();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string summary = summaryOf(input.shown(), target, lOutFormat, w, cols.columns.size(),
                                          nBytes, seconds, counts) +
                                input.replacedSummary();
    // When the converted text itself goes to standard output, it is flushed first and the summary
    // takes another way, so that it does not become part of the data.
    if (target.isStdout()) {
        standardOutput().flush();
        printMessage(summary);
    } else {
        standardOutput().put(summary + "\n");
    }
    return 0;
}
