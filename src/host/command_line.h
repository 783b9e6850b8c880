#pragma once
// The command line as the host reads it before the program starts: only a
// first argument asking for help or the version, or one that looks like an
// option, is answered here; every other argument is the program's.

#include <string>

namespace host {

enum class CommandLineRequest {
  kRun,            // start the program with the arguments as they are
  kHelp,           // -h, --help
  kVersion,        // --version
  kUnknownOption,  // any other first argument beginning with --
};

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  std::string option;  // the first argument, for kUnknownOption
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

// Answers a request other than kRun on standard output or standard error and
// gives the exit status.
int AnswerCommandLine(const CommandLine& command);

}  // namespace host
