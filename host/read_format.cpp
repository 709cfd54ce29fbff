// read_format.cpp - choosing the format a file is read in.
#include "host/read_format.h"

#include "host/failure.h"
#include "host/input.h"
#include "host/output.h"
#include "host/sniff_reason.h"
#include "host/tempfiles.h"
#include "host/transcode.h"

#include <fstream>

namespace {

// The start of a file in its DOS form: a CR before each LF that follows
// none, as far as recognition reads; with each byte's offset in the file.
struct DosForm {
    Sample sample;
    std::vector<uint64_t> offsets;
};

// Reads one byte more than a sample holds, which tells a file of exactly kSampleSize bytes from a
// longer one. Every byte put out, an inserted CR too, gets an entry in offsets, so both vectors
// keep the same length.
DosForm dosFormOf(const std::string& path) {
    DosForm form;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(kSampleSize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short read sets the stream's fail state, and gcount then tells how many bytes arrived: 0
    // for an empty file or one that did not open.
    bytes.resize(in ? bytes.size() : static_cast<size_t>(in.gcount()));
    std::vector<char>& out = form.sample.bytes;
    bool bAfterCr = false;
    size_t i = 0;
    for (; i < bytes.size() && out.size() < kSampleSize; ++i) {
        // The inserted CR takes the offset of its LF: "a\nb" becomes a, CR, LF, b with the offsets
        // 0, 1, 1, 2.
        if (bytes[i] == '\n' && !bAfterCr) {
            out.push_back('\r');
            form.offsets.push_back(i);
            if (out.size() == kSampleSize)
                break;
        }
        out.push_back(bytes[i]);
        form.offsets.push_back(i);
        bAfterCr = bytes[i] == '\r';
    }
    // Inserted CRs can fill the sample before a short file is used up, so i must have reached the
    // end as well.
    form.sample.bWhole = i >= bytes.size() && bytes.size() <= kSampleSize;
    return form;
}

} // namespace

std::string recognitionText(uint32_t lFormat) {
    switch (lFormat) {
    case FAE_FORMAT_CSV:
        return "comma-separated (CSV)";
    case FAE_FORMAT_TSV:
        return "tab-separated (TSV)";
    case FAE_FORMAT_TSVD:
        return "plain lines, read as tab-separated with one field per line";
    default:
        return "format code " + std::to_string(lFormat);
    }
}

Recognition recognizeInput(const Engine& engine, const PreparedInput& input, bool bDosForm) {
    Recognition r;
    Sample sample;
    SampleOffsets offsets = [&input](uint64_t n) { return input.inputOffset(n); };
    std::optional<TempFile> formFile;
    // The engine is handed a pointer into this string, so it has to live until recognizeFile
    // returns, as does formFile, declared out here for the same reason.
    std::string asked = input.path();
    if (bDosForm) {
        DosForm form = dosFormOf(input.path());
        sample = std::move(form.sample);
        offsets = [&input, map = std::move(form.offsets)](uint64_t n) {
            // Past the sample the count goes on from the last mapped byte: with the map 0, 1, 1,
            // 2, offset 5 gives 2 + 1 + (5 - 4) = 4.
            const uint64_t nCopy = n < map.size() ? map[n]
                                   : map.empty()  ? n
                                                  : map.back() + 1 + (n - map.size());
            return input.inputOffset(nCopy);
        };
        formFile.emplace(newTempFile(".txt"));
        FileSink sink(formFile->path(), "a temporary file");
        sink.write(sample.bytes.data(), sample.bytes.size());
        sink.close();
        asked = formFile->path();
    } else {
        sample = sampleOf(input.path());
    }
    FaeInstance inst = makeInstance(engine);
    FileSpec fileSpec{};
    fileSpec.lpszFileName = asked.c_str();
    RecognizeReply reply{};
    reply.lpFileSpec = &fileSpec;
    clearReports();
    r.wStatus = engine.recognizeFile(&inst, &reply);
    // The sample explains only a refusal; other failures get a hint on the input's own path, not
    // on the temporary file the engine may have been given.
    if (r.wStatus == NOT_RECOGNIZED)
        r.notWhy = explainNotRecognized(sample, offsets);
    else if (r.wStatus != 0)
        r.notWhy = pathHint(input.path());
    if (r.wStatus != 0)
        return r;
    r.lEngine = r.lRead = reply.lFormat;
    // Only a CSV answer is checked against the TABs. lEngine keeps that answer when lRead changes.
    if (r.lEngine == FAE_FORMAT_CSV) {
        r.tabsReason = tabsAgree(sample);
        if (!r.tabsReason.empty())
            r.lRead = FAE_FORMAT_TSV;
    }
    return r;
}

ReadFormat readFormat(const Engine& engine, const PreparedInput& input,
                      const InputOptions& options) {
    if (options.lFormat != 0)
        return {options.lFormat, 0};
    checkEnginePath("cannot read", input.path(), input.shown());
    const bool bDosForm = options.encoding.has_value();
    const Recognition r = recognizeInput(engine, input, bDosForm);
    if (r.wStatus != 0)
        failWithStatus("cannot read", input.shown(), r.wStatus, r.notWhy);
    if (!r.tabsReason.empty())
        printMessage("note: " + input.shown() +
                     " is read as tab-separated: the engine takes it for comma-separated, but " +
                     r.tabsReason + " (--from csv reads it as comma-separated)");
    // With --encoding the engine was asked about the DOS form and not the file itself, so its
    // answer must be passed on as an explicit format.
    if (!bDosForm && r.tabsReason.empty())
        return {}; // the engine recognizes the file itself
    // Whatever is not CSV is read with TABs, plain lines included; CSV overruled by its TABs gives
    // FAE_FORMAT_TSVD, shown as FAE_FORMAT_TSV.
    return {r.lRead == FAE_FORMAT_CSV ? FAE_FORMAT_CSVD : FAE_FORMAT_TSVD, r.lRead};
}
