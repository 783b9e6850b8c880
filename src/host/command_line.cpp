#include "host/command_line.h"

#include <cstdio>
#include <string_view>

#include "host/usage.h"

namespace host {

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine command;
  if (argc < 2 || argv[1] == nullptr) return command;
  const std::string_view first = argv[1];
  if (first == "-h" || first == "--help") {
    command.request = CommandLineRequest::kHelp;
  } else if (first == "--version") {
    command.request = CommandLineRequest::kVersion;
  } else if (first.starts_with("--")) {
    command.request = CommandLineRequest::kUnknownOption;
    command.option = first;
  }
  return command;
}

int AnswerCommandLine(const CommandLine& command) {
  switch (command.request) {
    case CommandLineRequest::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLineRequest::kVersion:
      std::fputs(VersionText().c_str(), stdout);
      return 0;
    case CommandLineRequest::kUnknownOption:
      std::fprintf(stderr, "kivoplay: unknown option '%s'; 'kivoplay --help' shows the usage\n",
                   command.option.c_str());
      return 2;
    case CommandLineRequest::kRun:
      break;
  }
  return 0;
}

}  // namespace host
