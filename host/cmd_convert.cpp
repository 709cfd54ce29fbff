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
#include "host/row_census.h"
#include "host/transcode.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCommand = "sepatext convert";

const OptionSpec kOptions[] = {
    {"--module", true},  {"--to", true},           {"--names", false},  {"--encoding", true},
    {"--from", true},    {"--out-encoding", true}, {"--eol", true},     {"--select", true},
    {"--strict", false}, {"--cut-at-nul", false},  {"--verbose", false}};

// The engine's map pass reads this many bytes a second, about.
constexpr double kMapBytesPerSecond = 300e6;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The catalogue code OUT is written in.
uint32_t chooseFormat(const ParsedArgs& parsed, const std::string& out, bool bInComma) {
    if (const auto to = parsed.value("--to"))
        return lower(*to) == "csv" ? FAE_FORMAT_CSVD : FAE_FORMAT_TSVD;
    const std::string ext = out == "-" ? "" : lower(fs::path(out).extension().string());
    if (ext == ".csv")
        return FAE_FORMAT_CSVD;
    if (ext == ".tsv")
        return FAE_FORMAT_TSVD;
    return bInComma ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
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
    uint64_t nCut = 0;
    for (size_t i = 0; i < rec.size(); ++i) {
        const std::string_view t = rec.text(i);
        if (std::memchr(t.data(), 0, t.size()) == nullptr)
            continue;
        if (!bCut)
            throw CommandError("cannot convert " + shown + ": field " +
                               std::to_string(rec.number(i)) + " of " +
                               (nRecord > 0 ? "record " + std::to_string(nRecord)
                                            : std::string("the row of names")) +
                               " holds a NUL byte, where the engine would end its text and lose "
                               "the rest; nothing was written (--cut-at-nul writes the text up "
                               "to it)");
        ++nCut;
    }
    return nCut;
}

} // namespace

int runConvert(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, kCommand);
    if (parsed.operands().size() != 2)
        usageError(kCommand, "takes two files, IN and OUT");
    const std::string& in = parsed.operands()[0];
    const std::string& out = parsed.operands()[1];
    const bool bNames = parsed.has("--names");
    if (const auto to = parsed.value("--to"); to && lower(*to) != "csv" && lower(*to) != "tsv")
        usageError(kCommand, "--to takes csv or tsv, not '" + *to + "'");
    const std::string eol = lower(parsed.value("--eol").value_or("crlf"));
    if (eol != "crlf" && eol != "lf")
        usageError(kCommand, "--eol takes crlf or lf, not '" + eol + "'");
    const bool bLf = eol == "lf";
    const Encoding outEncoding =
        parsed.has("--out-encoding")
            ? encodingOption(*parsed.value("--out-encoding"), "--out-encoding", kCommand)
            : Encoding::dos();
    const bool bConvertOut = !outEncoding.isDos() || bLf;
    std::optional<Selection> selection;
    if (const auto columns = parsed.value("--select"))
        selection.emplace(*columns, kCommand);
    const InputOptions inputs = inputOptions(parsed, kCommand);

    const OutTarget target(out);
    if (in != "-" && !target.isStdout() && sameFile(in, target.file()))
        throw CommandError("will not convert " + in + " into itself: IN and OUT are the same file");

    const auto start = std::chrono::steady_clock::now();
    const Engine engine(modulePathFrom(parsed));
    const bool bCopy = in == "-" || inputs.encoding;
    const int nPasses = bCopy + 3 + (bConvertOut || target.isStream());
    ProgressBar bar("sepatext: converting " + (in == "-" ? std::string("standard input") : in),
                    nPasses, !(target.isStdout() && standardOutput().isTerminal()));
    int nPass = 0;
    const PreparedInput input(in, inputs, &bar);
    nPass += bCopy;
    ImportSession reader(engine, input.path(), input.shown(), inputs.lFormat);
    const uint32_t lOutFormat = chooseFormat(parsed, out, reader.commaMode());

    // What the engine would pass over or drop, before anything is written.
    bar.pass(nPass++);
    const double size = static_cast<double>(input.size());
    const RowCounts counts =
        countRows(input.path(), input.shown(), reader.commaMode(), [&](uint64_t nRead) {
            if (size > 0)
                bar.update(static_cast<double>(nRead) / size);
        });
    checkRows(counts, input.shown(), parsed.has("--strict"));
    const bool bNamesRowData =
        bNames && firstRowHasData(input.path(), input.shown(), reader.commaMode());

    bar.pass(nPass++);
    bar.expect(size / kMapBytesPerSecond);
    reader.readMap();
    reader.open();
    const int nColumns = static_cast<int>(reader.fields().size());

    FieldNames names(fieldNamePrefix(engine));
    RecordBuffer record;
    bool bStarted = false;
    if (bNames) {
        // A names row without data is passed over by the reading: its
        // names are all empty.
        if (bNamesRowData && reader.read(FAE_MODE_FIRST, &record, 0))
            names.setNamesRow(record);
        else
            names.setNamesRow(RecordBuffer());
        bStarted = true;
    }
    std::vector<int> columns;
    if (selection)
        columns = selection->resolve(names, nColumns);
    else
        for (int f = 1; f <= nColumns; ++f)
            columns.push_back(f);
    const int nOutColumns = static_cast<int>(columns.size());
    if (nOutColumns > static_cast<int>(kMaxFields))
        throw CommandError("cannot convert " + input.shown() + ": " + std::to_string(nOutColumns) +
                           " fields chosen, more than 32767, the most the engine can number");

    // The engine writes a file of its own: beside OUT when it becomes OUT
    // as it is, else in the temporary folder.
    TempFile written = bConvertOut || target.isStream() ? newTempFile(".dos")
                                                        : target.newResultFile(kMaxEnginePath);
    note("the engine writes " + written.path());
    long nRecords = 0;
    uint64_t nNulCut = 0;
    const bool bCutAtNul = parsed.has("--cut-at-nul");
    {
        bar.pass(nPass++);
        ExportSession writer(engine, written.path(), lOutFormat, target.shown());
        writer.writeMap();
        RecordBuffer chosen;
        if (bNames) {
            RecordBuffer row;
            for (int k = 0; k < nOutColumns; ++k) {
                const std::string name = names.name(columns[static_cast<size_t>(k)]);
                row.add(static_cast<int16_t>(k + 1), name.data(), name.size());
            }
            nNulCut += checkNul(row, 0, input.shown(), bCutAtNul);
            writer.writeRecord(row, nOutColumns);
        }
        while (reader.read(bStarted ? FAE_MODE_NEXT : FAE_MODE_FIRST, &record, nRecords + 1)) {
            bStarted = true;
            checkInterrupted();
            nNulCut += checkNul(record, nRecords + 1, input.shown(), bCutAtNul);
            if (selection) {
                selectFields(record, columns, false, &chosen);
                writer.writeRecord(chosen, nOutColumns);
            } else {
                writer.writeRecord(record, nOutColumns);
            }
            ++nRecords;
            bar.update(reader.percent() / 100.0);
        }
        writer.finish();
    }
    reader.finish();

    // The engine's file becomes OUT.
    uint64_t nBytes = 0;
    if (bConvertOut || target.isStream()) {
        bar.pass(nPass++);
        std::error_code ec;
        const double writtenSize = static_cast<double>(fs::file_size(written.path(), ec));
        const ByteProgress progress = [&](uint64_t nRead) {
            if (writtenSize > 0)
                bar.update(static_cast<double>(nRead) / writtenSize);
        };
        auto pour = [&](ByteSink& sink) {
            FileSource source(written.path(), "the engine's output");
            if (bConvertOut)
                convertFromDos(source, outEncoding, bLf, sink, target.shown(), progress);
            else
                copyBytes(source, sink, progress);
        };
        if (target.isStream()) {
            // A stream cannot be taken back: the whole text is converted
            // once without writing when the encoding may lack a character.
            if (bConvertOut && !outEncoding.holdsAllOfDos()) {
                CountingSink nowhere(nullptr);
                pour(nowhere);
            }
            const std::unique_ptr<ByteSink> stream = target.openStream();
            CountingSink counted(stream.get());
            pour(counted);
            if (auto* file = dynamic_cast<FileSink*>(stream.get()))
                file->close();
            nBytes = counted.bytes();
        } else {
            TempFile result = target.newResultFile();
            FileSink sink(result.path(), target.shown());
            CountingSink counted(&sink);
            pour(counted);
            sink.close();
            nBytes = counted.bytes();
            target.place(result);
        }
    } else {
        std::error_code ec;
        nBytes = fs::file_size(written.path(), ec);
        target.place(written);
    }
    bar.update(1.0);
    bar.done();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char szTail[64];
    std::snprintf(szTail, sizeof szTail, ", %llu bytes, %.2f s",
                  static_cast<unsigned long long>(nBytes), seconds);
    std::string summary = input.shown() + " -> " + target.shown() + " (" +
                          (lOutFormat == FAE_FORMAT_CSVD ? "comma-separated" : "tab-separated") +
                          "): " + plural(static_cast<uint64_t>(nRecords), "record", "records") +
                          ", " + plural(static_cast<uint64_t>(nOutColumns), "field", "fields") +
                          szTail;
    if (counts.nPassedOver > 0)
        summary += "; " + plural(counts.nPassedOver, "row", "rows") +
                   " without data passed over (the first at line " +
                   std::to_string(counts.nFirstPassedOverLine) + ")";
    if (counts.nBlankCut > 0)
        summary += "; " + plural(counts.nBlankCut, "field", "fields") +
                   " lost leading blanks (the first at line " +
                   std::to_string(counts.nFirstBlankCutLine) + ")";
    if (nNulCut > 0)
        summary += "; " + plural(nNulCut, "field", "fields") + " cut at a NUL byte";
    if (target.isStdout()) {
        standardOutput().flush();
        printMessage(summary);
    } else {
        standardOutput().put(summary + "\n");
    }
    return 0;
}
