// cli.h - the command line of one subcommand: options and operands.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

struct OptionSpec {
    const char* lpszName; // "--head"
    bool bTakesValue;
};

class ParsedArgs {
  public:
    bool has(const std::string& name) const;
    // The value of an option given with one; the last one given wins.
    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::string>& operands() const { return operands_; }

    // A whole number from lo to hi; throws UsageError otherwise.
    long number(const std::string& name, long lo, long hi) const;

  private:
    friend ParsedArgs parseArgs(const std::vector<std::string>&, std::span<const OptionSpec>,
                                const std::string&);
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> operands_;
    std::string command_;
};

// Splits args into the options listed in options and operands;
// "--name=value" and "--name value" both work, and "--" ends the options.
// Throws UsageError naming the command for an unknown option or a missing
// value.
ParsedArgs parseArgs(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                     const std::string& command);

// "sepatext show: <message> (see sepatext show --help)" as a UsageError.
[[noreturn]] void usageError(const std::string& command, const std::string& message);
