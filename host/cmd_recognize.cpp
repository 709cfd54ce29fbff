// cmd_recognize.cpp - sepatext recognize: which form each file has.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/input.h"
#include "host/output.h"
#include "host/read_format.h"
#include "host/sniff_reason.h"

namespace {

// Tells for each file named, in the order given, which form it has. One engine serves all the
// files, and each goes through preparation, a path check and recognition before its status picks
// the answer or the failure message. A CommandError from one file becomes that file's message and
// the next file still gets its turn; the exit status is 1 when at least one file failed.
constexpr const char* kCommand = "sepatext recognize";

const OptionSpec kOptions[] = {{"--module", true}, {"--encoding", true}, {"--verbose", false}};

// Recognition reads the start of a file: with --encoding only that part is
// converted, a character code page 850 lacks standing in as '?'.
InputOptions sampleOptions(InputOptions inputs) {
    inputs.bFirstPartOnly = true;
    if (inputs.encoding && !inputs.standIn)
        inputs.standIn = '?';
    return inputs;
}

void fail(const std::string& line) {
    // Flushed first so that answers already given for earlier files come out ahead of this message
    // when both streams share a terminal.
    standardOutput().flush();
    printMessage(line);
}

// Recognizes one file: its answer on standard output, or its failure as
// one line on standard error. True when it was recognized.
bool recognizeOne(const Engine& engine, const std::string& in, const InputOptions& inputs) {
    // Optional so that it can be built inside the try block and still live on for the steps after
    // it.
    std::optional<PreparedInput> input;
    try {
        input.emplace(in, sampleOptions(inputs), nullptr);
        checkEnginePath("cannot read", input->path(), input->shown());
    } catch (const CommandError& e) {
        fail(e.what());
        return false;
    }
    const std::string& path = input->path();
    const std::string& shown = input->shown();
    Recognition r;
    try {
        r = recognizeInput(engine, *input, inputs.encoding.has_value());
    } catch (const CommandError& e) {
        fail(e.what());
        return false;
    }
    if (r.wStatus == 0) {
        std::string answer = recognitionText(r.lRead);
        if (!r.tabsReason.empty())
            answer += ", as sepatext reads it; the engine answers " + recognitionText(r.lEngine) +
                      ", but " + r.tabsReason + " (--from csv reads it as the engine answers)";
        standardOutput().put(shown + ": " + answer + "\n");
        if (!input->copied() && !inputs.encoding)
            if (const std::string hint = encodingHint(path, shown); !hint.empty()) {
                standardOutput().flush();
                printMessage("note: " + hint);
            }
        return true;
    }
    if (verbose())
        printReports();
    // NOT_RECOGNIZED is a finding about the file, so its line starts with the name alone; other
    // statuses are put as a failure to read.
    std::string line = r.wStatus == NOT_RECOGNIZED ? shown + ": " : "cannot read " + shown + ": ";
    line += statusMeaning(r.wStatus);
    if (!r.notWhy.empty())
        line += ": " + r.notWhy;
    fail(line + " (" + statusDetails(r.wStatus) + ")");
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
    // The call stands left of && so that it runs even when bAll is already false; swapped, the
    // first failure would skip the remaining files.
    for (const std::string& path : parsed.operands())
        bAll = recognizeOne(engine, path, inputs) && bAll;
    return bAll ? 0 : 1;
}
