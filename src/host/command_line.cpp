/*
 * Sorts the arguments into one request, then answers those that should not start the program.
 * ReadCommandLine prints nothing: it records the request with the text it needs, and
 * AnswerCommandLine turns that into output and an exit status. Help and version go to standard
 * output with status 0, refusals to standard error with status 2.
 */
#include "host/command_line.h"

#include <cstdio>
#include <string_view>

#include "host/song_argument.h"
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
  // Only the first argument is tried as an option; a later --help goes through the song check
  // below and is refused there.
  if (command.request != CommandLineRequest::kRun) return command;
  int i = 1;
  // The flag is passed on whole, with whatever follows the colon, and counts only in first place.
  if (first.starts_with(':')) command.program_arguments.emplace_back(argv[i++]);
  for (; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view arg = argv[i];
    if (!HasSongExtension(arg)) {
      command.request = CommandLineRequest::kBadArgument;
      command.refusal =
          std::string("'").append(arg).append("' is no song: a song's name ends in .kv1");
      return command;
    }
    // The first song stays in command.song even when a second one turns the request into a
    // refusal.
    if (command.song) {
      command.request = CommandLineRequest::kBadArgument;
      command.refusal = std::string("one song at a time: '").append(arg).append("' is a second");
      return command;
    }
    command.song = std::filesystem::path(arg);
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
    case CommandLineRequest::kBadArgument:
      std::fprintf(stderr, "kivoplay: %s\n", command.refusal.c_str());
      return 2;
    case CommandLineRequest::kRun:
      break;
  }
  return 0;
}

}  // namespace host
