// main.cpp - the sepatext command: a host of the engine module on the
// command line.
#include "host/cli.h"
#include "host/commands.h"
#include "host/engine.h"
#include "host/failure.h"
#include "host/output.h"
#include "platform/process.h"

#include <new>

namespace {

// Splits the command line into options and a command, runs that command and turns the outcome into
// an exit status. main gives the platform's helper process its turn first, then sets up interrupts
// and calls run, which answers help and version requests itself and passes the remaining arguments
// to one of the run functions. Failures come back to main as exceptions: 2 for wrong usage, 130
// for an interrupt, 1 for other errors, and 0 when the reader of standard output has gone. Output
// is buffered, so it is flushed before an error line is written.
constexpr const char* kProgram = "sepatext";

const OptionSpec kVersionOptions[] = {{"--module", true}, {"--version", false}};

int printVersion(const Args& args) {
    const ParsedArgs parsed = parseArgs(args, kVersionOptions, kProgram);
    const Engine engine(modulePathFrom(parsed));
    const std::string version = engine.loadString(10001);
    if (version.empty())
        throw CommandError("the engine module " + engine.path() + " holds no version string");
    standardOutput().put(std::string(kProgram) + " " + version + " (engine module " +
                         engine.path() + ")\n");
    return 0;
}

// Returns false for a command without help text and prints nothing, so that the caller can word
// the usage error.
bool printHelp(const std::string& command) {
    const std::string text = helpText(command);
    if (text.empty())
        return false;
    standardOutput().put(text);
    return true;
}

// True when an option appears before "--".
bool hasOption(const Args& args, const char* lpszName) {
    for (const std::string& a : args) {
        if (a == "--")
            return false;
        if (a == lpszName)
            return true;
    }
    return false;
}

int run(const Args& all) {
    // Options before the command apply to it.
    Args leading;
    size_t i = 0;
    // A lone "-" has size 1 and ends the loop, as does the first word without a dash.
    while (i < all.size() && all[i].size() > 1 && all[i][0] == '-') {
        leading.push_back(all[i]);
        // Takes the module's path along, or it would be read as the command: "--module m count f"
        // gives leading "--module m" and the command "count".
        if (all[i] == "--module" && i + 1 < all.size())
            leading.push_back(all[++i]);
        ++i;
    }
    if (i == all.size()) {
        if (hasOption(leading, "--help") || hasOption(leading, "-h")) {
            printHelp("");
            return 0;
        }
        if (hasOption(leading, "--version"))
            return printVersion(leading);
        static const OptionSpec kLeading[] = {
            {"--module", true}, {"--help", false}, {"-h", false}, {"--version", false}};
        // Called only for the error it raises. If it returns, the options are all known and what
        // is wrong is the absent command.
        parseArgs(leading, kLeading, kProgram); // names an unknown option
        usageError(kProgram, "no command given");
    }

    const std::string command = all[i];
    Args args(all.begin() + static_cast<long>(i) + 1, all.end());
    // Appended, not put in front, because help takes its topic from args.front(): "--verbose help
    // show" must find "show" there.
    args.insert(args.end(), leading.begin(), leading.end());

    if (command == "help") {
        const std::string topic = args.empty() ? "" : args.front();
        if (!printHelp(topic))
            usageError(kProgram, "no such command: " + topic);
        return 0;
    }
    // The help texts double as the list of commands. The empty name needs its own test, since
    // helpText("") is the general help.
    if (helpText(command).empty() || command.empty())
        usageError(kProgram, "no such command: " + command);
    if (hasOption(args, "--help") || hasOption(args, "-h")) {
        printHelp(command);
        return 0;
    }
    setVerbose(hasOption(args, "--verbose"));
    if (hasOption(args, "--version")) {
        Args versionArgs;
        // Keeps only --module and its value, because parseArgs in printVersion knows no other
        // options of the command.
        for (size_t k = 0; k < args.size(); ++k)
            if (args[k] == "--module" && k + 1 < args.size()) {
                versionArgs.push_back(args[k]);
                versionArgs.push_back(args[++k]);
            }
        return printVersion(versionArgs);
    }

    if (command == "formats")
        return runFormats(args);
    if (command == "recognize")
        return runRecognize(args);
    if (command == "show")
        return runShow(args);
    if (command == "count")
        return runCount(args);
    // Reached by any command that has a help text but no test above, so a new command needs its
    // own test before this line.
    return runConvert(args);
}

} // namespace

std::string modulePathFrom(const ParsedArgs& args) {
    const auto path = args.value("--module");
    return path ? *path : defaultModulePath();
}

// A failure's one line on standard error, after what standard output holds.
int failed(int nStatus, const std::string& line) {
    // A second failure while flushing must not replace the one being reported.
    try {
        standardOutput().flush();
    } catch (...) {
    }
    printMessage(line);
    return nStatus;
}

int main(int argc, char** argv) {
    // A helper process of the platform's (the keeper of a run on Windows).
    if (int nStatus = 0; platformRunHelper(argc, argv, &nStatus))
        return nStatus;
    platformCatchInterrupts();
    int status = 1;
    try {
        status = run(Args(argv + 1, argv + argc));
        // Inside the try, so that a failure to write the last buffered piece still sets the exit
        // status.
        standardOutput().flush();
    } catch (const OutputClosed&) {
        // The reader of standard output has gone: nothing more to say.
        return 0;
    } catch (const Interrupted&) {
        // 130 is the shell's convention for a stop by SIGINT: 128 + 2.
        return failed(130, "interrupted");
    } catch (const UsageError& e) {
        try {
            standardOutput().flush();
        } catch (...) {
        }
        Output& err = standardError();
        // Not sent through printMessage, which would put "sepatext: " in front; control characters
        // are escaped all the same.
        err.put(printableText(e.what()));
        err.put('\n');
        err.flush();
        return 2;
    } catch (const CommandError& e) {
        return failed(1, e.what());
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so this handler has to stand before the general
        // one.
        return failed(1, "not enough memory");
    } catch (const std::exception& e) {
        return failed(1, e.what());
    }
    return status;
}
