// program_options.h - the command lines of the sample programs: options with
// and without a value, --help and --version.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

namespace zephrane::rpcsample {

struct ParsedOptions {
    std::map<std::string, std::string> values; // "--host" -> "H"
    std::set<std::string> flags;               // "--tcp"
    std::string error;                         // why the command line was refused, or ""
    bool has(const std::string &name) const { return values.count(name) != 0 || flags.count(name) != 0; }
};

// Splits argv by the options a program knows: those in `withValue` take the
// next argument, those in `flags` stand alone; anything else is an error.
ParsedOptions ParseOptions(int argc, char **argv, const std::set<std::string> &withValue,
                           const std::set<std::string> &flags);

// Refuses the command line: "<program>: <why>" and the usage on standard
// error, the refused argument's terminal controls escaped; the exit code 2.
int RefuseCommandLine(const char *program, const ParsedOptions &options, const char *usage);

// Answers --help (the usage text) and --version ("<program> 1.0.0.N") on
// standard output: the exit code 0 when one of them was asked, else nothing.
std::optional<int> AnswerHelpOrVersion(const ParsedOptions &options, const char *program, const char *usage);

} // namespace zephrane::rpcsample
