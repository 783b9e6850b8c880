#pragma once
// The tool's command line: `kv1 info SONG`, `kv1 convert INPUT OUTPUT
// [options]`, `kv1 --help`. Formats go by the files' extensions.

#include <optional>
#include <string>
#include <variant>

#include "audio_export.h"

namespace kv1tool {

enum class Format { kKv1, kMidi, kWav, kFlac, kPdf, kPng, kAbc, kMusicXml, kUnknown };

struct InfoCommand {
  std::string song;
  Format format = Format::kKv1;  // a KV1 song, an ABC tune book or a MIDI file
};
struct ConvertCommand {
  std::string input;
  std::string output;
  Format from = Format::kUnknown;
  Format to = Format::kUnknown;
  Device device = Device::kFm;
  std::optional<int> track;          // MIDI import: a track (from 1)
  std::optional<int> channel;        // MIDI import: a channel (1 to 16)
  std::optional<long long> tune;     // ABC import: the tune X:N of a book
  std::optional<std::string> voice;  // ABC import: the voice V:ID (default the first)
  int transpose = 0;                 // ABC and MIDI import: semitones
  std::optional<int> page;           // PNG output: this page alone, to the name as given
  std::optional<int> size_px;        // PNG output of one page: its longer side
  bool progress = true;
  bool player_timing = false;  // MIDI export: the player's times, not the written beat
  double gain_db = 0;          // audio export
};
struct HelpCommand {};
struct UsageError {
  std::string message;
};

using Command = std::variant<InfoCommand, ConvertCommand, HelpCommand, UsageError>;

// Ends the message of a bad command line.
inline constexpr char kHelpHint[] = " (kv1 --help tells how)";

Command ParseCommandLine(int argc, const char* const* argv);
Format FormatOf(const std::string& name);
const char* HelpText();

}  // namespace kv1tool
