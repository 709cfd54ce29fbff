// cli.cpp - option parsing shared by the subcommands.
#include "host/cli.h"

#include "host/failure.h"

#include <cerrno>
#include <cstdlib>

// Splits a subcommand's argument strings into options and operands and answers lookups on the
// result. parseArgs walks the strings once and keeps the options as name and value pairs in the
// order given, which the lookups then search by name. Rejections, while parsing or later in
// number, go through usageError, which throws, so the code after such a call may rely on the check
// having passed.
void usageError(const std::string& command, const std::string& message) {
    throw UsageError(command + ": " + message + " (see " + command + " --help)");
}

ParsedArgs parseArgs(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                     const std::string& command) {
    ParsedArgs parsed;
    parsed.command_ = command;
    bool bOptionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is too short to be an option and becomes an operand, which is how standard
        // input or output is named.
        if (bOptionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.operands_.push_back(a);
            continue;
        }
        if (a == "--") {
            bOptionsEnded = true;
            continue;
        }
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        const OptionSpec* found = nullptr;
        for (const OptionSpec& o : options)
            if (name == o.lpszName)
                found = &o;
        if (!found)
            usageError(command, "unknown option " + name);
        std::string value;
        // The value may be the next string even if it starts with '-'; ++i keeps it from being
        // parsed again.
        if (found->bTakesValue) {
            if (eq != std::string::npos)
                value = a.substr(eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                usageError(command, name + " needs a value");
        } else if (eq != std::string::npos) {
            usageError(command, name + " takes no value");
        }
        parsed.options_.emplace_back(name, value);
    }
    return parsed;
}

bool ParsedArgs::has(const std::string& name) const {
    for (const auto& o : options_)
        if (o.first == name)
            return true;
    return false;
}

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    std::optional<std::string> v;
    // The loop runs on after a match, so a repeated option ends with its last value.
    for (const auto& o : options_)
        if (o.first == name)
            v = o.second;
    return v;
}

long ParsedArgs::number(const std::string& name, long lo, long hi) const {
    const std::string text = value(name).value_or("");
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // For "12x" strtol stops at the 'x', so *end is not zero and the text is refused.
    if (text.empty() || *end != 0 || errno == ERANGE || n < lo || n > hi)
        usageError(command_, name + " takes a whole number from " + std::to_string(lo) + " to " +
                                 std::to_string(hi) + ", not '" + text + "'");
    return n;
}
