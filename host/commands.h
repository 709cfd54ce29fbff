// commands.h - the subcommands of sepatext. Each takes the arguments after
// its name, returns the exit status, and throws CommandError or UsageError.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int runFormats(const Args& args);
int runRecognize(const Args& args);
int runShow(const Args& args);
int runConvert(const Args& args);
int runCount(const Args& args);

// The help text of a subcommand, or of the whole command for "".
// Empty when there is no such subcommand.
std::string helpText(const std::string& command);

// The engine module a subcommand uses: --module when given, else the one
// beside the program.
class ParsedArgs;
std::string modulePathFrom(const ParsedArgs& args);
