#pragma once
// The command line as the host reads it before the program starts: a first
// argument asking for help or the version, or one that looks like an option,
// is answered here, and a song to open is taken from it; the ':' flag is the
// program's.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class CommandLineRequest {
  kRun,            // start the program with the arguments as they are
  kHelp,           // -h, --help
  kVersion,        // --version
  kUnknownOption,  // any other first argument beginning with --
  kBadArgument,    // more than one song, or one not named *.kv1
};

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  std::string option;   // the first argument, for kUnknownOption
  std::string refusal;  // the line for kBadArgument
  // The song to open, after the ':' flag when there is one.
  std::optional<std::filesystem::path> song;
  // What the program itself is handed: the ':' flag when given.
  std::vector<std::string> program_arguments;
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

// Answers a request other than kRun on standard output or standard error and
// gives the exit status.
int AnswerCommandLine(const CommandLine& command);

}  // namespace host
