// cmd_recognize.cpp - sepatext recognize: which form each file has.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/input.h"
#include "host/output.h"
#include "host/sniff_reason.h"

namespace {

// Asks the engine for the form of each file named and prints one answer per file. A file that
// cannot be prepared, read or recognized gives a message and the run goes on with the next; the
// exit code is 1 if at least one failed. One engine serves the whole run, with a new instance for
// each file.
constexpr const char* kCommand = "sepatext recognize";

const OptionSpec kOptions[] = {{"--module", true}, {"--encoding", true}, {"--verbose", false}};

std::string answerText(uint32_t lFormat) {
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

// Flushing first keeps answers and failures in the order of the files when both streams go to the
// same place.
void fail(const std::string& line) {
    standardOutput().flush();
    printMessage(line);
}

// Recognizes one file: its answer on standard output, or its failure as
// one line on standard error. True when it was recognized.
bool recognizeOne(const Engine& engine, const std::string& in, const InputOptions& inputs) {
    // Built inside the try but needed after it, hence the optional; path and shown below refer
    // into it.
    std::optional<PreparedInput> input;
    try {
        input.emplace(in, inputs, nullptr);
        checkEnginePath("cannot read", input->path(), input->shown());
    } catch (const CommandError& e) {
        fail(e.what());
        return false;
    }
    const std::string& path = input->path();
    const std::string& shown = input->shown();
    FaeInstance inst = makeInstance(engine);
    FileSpec fileSpec{};
    // The engine gets a borrowed pointer, valid because the input outlives the call.
    fileSpec.lpszFileName = path.c_str();
    RecognizeReply reply{};
    reply.lpFileSpec = &fileSpec;
    clearReports();
    const int16_t st = engine.recognizeFile(&inst, &reply);
    if (st == 0) {
        standardOutput().put(shown + ": " + answerText(reply.lFormat) + "\n");
        if (!input->copied())
            if (const std::string hint = encodingHint(path, shown); !hint.empty()) {
                standardOutput().flush();
                printMessage("note: " + hint);
            }
        return true;
    }
    if (verbose())
        printReports();
    // An unrecognized form is a finding about the content, so it is worded differently from a
    // failure to read, and the explanation is looked up separately too.
    std::string line = st == NOT_RECOGNIZED ? shown + ": " : "cannot read " + shown + ": ";
    line += statusMeaning(st);
    const std::string why = st == NOT_RECOGNIZED ? explainNotRecognized(path) : pathHint(path);
    if (!why.empty())
        line += ": " + why;
    fail(line + " (" + statusDetails(st) + ")");
    return false;
}

} // namespace

int runRecognize(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, kCommand);
    if (parsed.operands().empty())
        usageError(kCommand, "no file given");
    const InputOptions inputs = inputOptions(parsed, kCommand);
    const Engine engine(modulePathFrom(parsed));
    bool bAll = true;
    // The call stands left of && so that it runs even after a failure. Good, bad, good gives true,
    // false, false: all three are examined and the exit code is 1.
    for (const std::string& path : parsed.operands())
        bAll = recognizeOne(engine, path, inputs) && bAll;
    return bAll ? 0 : 1;
}
