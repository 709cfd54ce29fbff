// cmd_convert.cpp - sepatext convert: a file read through one engine
// instance and written through another.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/export.h"
#include "host/failure.h"
#include "host/import.h"
#include "host/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCommand = "sepatext convert";

const OptionSpec kOptions[] = {{"--module", true}, {"--to", true}, {"--names", false}};

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The catalogue code OUT is written in.
uint32_t chooseFormat(const ParsedArgs& parsed, const std::string& out, uint32_t lInFormat) {
    if (const auto to = parsed.value("--to")) {
        const std::string t = lower(*to);
        if (t == "csv")
            return FAE_FORMAT_CSVD;
        if (t == "tsv")
            return FAE_FORMAT_TSVD;
        usageError(kCommand, "--to takes csv or tsv, not '" + *to + "'");
    }
    const std::string ext = lower(fs::path(out).extension().string());
    if (ext == ".csv")
        return FAE_FORMAT_CSVD;
    if (ext == ".tsv")
        return FAE_FORMAT_TSVD;
    return lInFormat == FAE_FORMAT_CSV ? FAE_FORMAT_TSVD : FAE_FORMAT_CSVD;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec)
        return true;
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    return !ec && pa == pb;
}

// A name beside out that no file has yet. The engine replaces whatever
// file its name names, so the name must be new. It is spelled like out,
// with out's folder part as given.
std::string temporaryBeside(const std::string& out) {
    const std::string name = fs::path(out).filename().string();
    if (name.empty() || name == "." || name == "..")
        throw CommandError("cannot write " + out + ": it names a folder, not a file");
    const std::string folder = out.substr(0, out.size() - name.size());
    auto seed =
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        char szTag[16];
        std::snprintf(szTag, sizeof szTag, "%08lx", static_cast<unsigned long>(seed >> 32));
        const std::string t = folder + "." + name + "." + szTag + ".tmp";
        if (t.size() > kMaxEnginePath)
            throw CommandError("cannot write " + out + ": its path is longer than " +
                               std::to_string(kMaxEnginePath - (t.size() - out.size())) +
                               " bytes, too long for the temporary file beside it");
        std::error_code ec;
        if (!fs::exists(t, ec) && !ec)
            return t;
    }
    throw CommandError("cannot write " + out + ": no free name for a temporary file beside it");
}

void removeQuietly(const std::string& path, std::string* lpNote) {
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::remove(path, ec))
        *lpNote = "; the temporary file " + path + " could not be removed";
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

    if (sameFile(in, out))
        throw CommandError("will not convert " + in + " into itself: IN and OUT are the same file");
    std::error_code ec;
    if (fs::is_directory(out, ec))
        throw CommandError("cannot write " + out + ": it is a directory");

    const auto start = std::chrono::steady_clock::now();
    const Engine engine(modulePathFrom(parsed));
    ImportSession reader(engine, in, bNames);
    const uint32_t lOutFormat = chooseFormat(parsed, out, reader.format());
    int16_t nColumns = 0;
    for (const MapField& f : reader.fields())
        nColumns = std::max(nColumns, f.wFieldNum);

    const std::string temp = temporaryBeside(out);
    long nRecords = 0;
    try {
        {
            ExportSession writer(engine, temp, lOutFormat, out);
            writer.writeMap(bNames ? &reader.fields() : nullptr);
            ProgressBar bar("sepatext: converting " + in);
            RecordBuffer record;
            while (reader.read(nRecords == 0 ? FAE_MODE_FIRST : FAE_MODE_NEXT, &record)) {
                writer.writeRecord(record, nColumns);
                ++nRecords;
                bar.update(reader.percent());
            }
            bar.done();
            writer.finish();
        }
        reader.finish();
        // The new file takes the place, and the permissions, of the old.
        const fs::file_status old = fs::status(out, ec);
        fs::rename(temp, out, ec);
        if (ec)
            throw CommandError("cannot replace " + out + ": " + ec.message());
        if (fs::exists(old))
            fs::permissions(out, old.permissions(), ec);
    } catch (const CommandError& e) {
        std::string note;
        removeQuietly(temp, &note);
        throw CommandError(e.what() + note);
    } catch (...) {
        std::string note;
        removeQuietly(temp, &note);
        throw;
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto bytes = fs::file_size(out, ec);
    std::printf("%s -> %s (%s): %ld %s, %d %s, %llu bytes, %.2f s\n", in.c_str(), out.c_str(),
                lOutFormat == FAE_FORMAT_CSVD ? "comma-separated" : "tab-separated", nRecords,
                nRecords == 1 ? "record" : "records", nColumns, nColumns == 1 ? "field" : "fields",
                static_cast<unsigned long long>(ec ? 0 : bytes), seconds);
    return 0;
}
