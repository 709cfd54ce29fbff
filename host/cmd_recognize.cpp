// cmd_recognize.cpp - sepatext recognize: which form each file has.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/import.h"
#include "host/sniff_reason.h"

#include <cstdio>

namespace {

const OptionSpec kOptions[] = {{"--module", true}};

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

// Recognizes one file: its answer on standard output, or its failure as
// one line on standard error. True when it was recognized.
bool recognizeOne(const Engine& engine, const std::string& path) {
    try {
        checkEnginePath("cannot read", path, path);
    } catch (const CommandError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "sepatext: %s\n", e.what());
        return false;
    }
    FaeInstance inst = makeInstance(engine);
    FileSpec fileSpec{};
    fileSpec.lpszFileName = path.c_str();
    RecognizeReply reply{};
    reply.lpFileSpec = &fileSpec;
    clearReports();
    const int16_t st = engine.recognizeFile(&inst, &reply);
    if (st == 0) {
        std::printf("%s: %s\n", path.c_str(), answerText(reply.lFormat).c_str());
        return true;
    }
    std::string line = st == NOT_RECOGNIZED ? path + ": " : "cannot read " + path + ": ";
    line += describeFailure(st);
    const std::string why = st == NOT_RECOGNIZED ? explainNotRecognized(path) : pathHint(path);
    if (!why.empty())
        line += ": " + why;
    std::fflush(stdout);
    std::fprintf(stderr, "sepatext: %s\n", line.c_str());
    return false;
}

} // namespace

int runRecognize(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kOptions, "sepatext recognize");
    if (parsed.operands().empty())
        usageError("sepatext recognize", "no file given");
    const Engine engine(modulePathFrom(parsed));
    bool bAll = true;
    for (const std::string& path : parsed.operands())
        bAll = recognizeOne(engine, path) && bAll;
    return bAll ? 0 : 1;
}
