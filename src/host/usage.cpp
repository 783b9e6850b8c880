/*
 * Holds the program's description of itself and lays it out as the --help text. ProgramUsage
 * gathers the fixed texts and the program's rows of the setting table into one Usage, built at the
 * first call; UsageText walks through it and has AppendWrapped and AppendEntry break the
 * paragraphs and two-column entries into lines. Usage consists of views and spans, so what it
 * points to has to have static lifetime, as the arrays here and the local statics do.
 */
#include "host/usage.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "host/setting_table.h"

#ifndef PROGRAM_VERSION
#error "PROGRAM_VERSION is set by the build"
#endif

namespace host {
namespace {

constexpr std::size_t kWidth = 79;

constexpr std::array<std::string_view, 2> kSynopsis = {
    "kivoplay [:[TEXT]] [SONG.KV1]",
    "kivoplay -h | --help | --version",
};

constexpr std::array kArguments = {
    UsageEntry{":",
               "A first argument beginning with ':' keeps page 1 on the screen while "
               "songs play."},
    UsageEntry{"SONG.KV1",
               "A song, in any folder, opened as OPEN opens it: its folder becomes a "
               "drive of its own. A name not ending in .kv1, a second song or a file "
               "that is no song is refused with exit status 2."},
    UsageEntry{"-h, --help", "Shows this text and ends."},
    UsageEntry{"--version", "Shows the version and ends."},
};

constexpr std::array kFiles = {
    UsageEntry{"tessary.fon",
               "The text fonts. Without it the program says so and ends after a key."},
    UsageEntry{"sounder.txt",
               "The output device, one digit: 1 PC speaker, 2 FM synthesizer, "
               "3 MIDIATOR, 4 MIDI. CONFIGURE writes it; without it songs "
               "play silently."},
    UsageEntry{"*.KV1", "Song files; OPEN lists those of the current directory."},
};

// Words of text in lines of at most kWidth, each starting at column indent;
// the first line already holds `column` characters.
void AppendWrapped(std::string& out, std::string_view text, std::size_t column,
                   std::size_t indent) {
  // Tells whether the current line holds a word yet, indentation not counted. It decides both
  // whether a space goes before the next word and whether the line may be broken.
  bool line_empty = true;
  const auto start_line = [&](std::size_t spaces) {
    out.append(spaces, ' ');
    column = spaces;
    line_empty = true;
  };
  // Pads from the term to the text column: with column 16 and indent 22 it adds 6 spaces, with
  // column 0 all 22. start_line sets column to the spaces just added, so the next line puts it
  // right at 22. The column passed in must not lie beyond indent, or the line would be counted
  // shorter than it is.
  start_line(indent - std::min(indent, column));
  column = std::max(column, indent);
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    // Skips the empty words between consecutive spaces, so that runs of spaces shrink to one.
    if (word.empty()) continue;
    // The 1 is the space before the word, and a word ending exactly in column 79 still fits. A
    // word too long for a line is left whole on a line of its own, as an empty line is not broken
    // again.
    if (!line_empty && column + 1 + word.size() > kWidth) {
      out += '\n';
      start_line(indent);
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  out += '\n';
}

// A term with its text beside it, or on the lines below a long term.
void AppendEntry(std::string& out, std::string_view term, std::string_view text,
                 std::size_t text_column) {
  out += "  ";
  out += term;
  std::size_t column = 2 + term.size();
  // At least two spaces must separate term and text. With the text at 22, KIVOPLAY_PIN_PITCH ends
  // at 2 + 18 = 20 and just fits, while "KIVOPLAY_COM1, KIVOPLAY_COM2" ends at 30 and sends its
  // text to the next line.
  if (column + 2 > text_column) {
    out += '\n';
    column = 0;
  }
  AppendWrapped(out, text, column, text_column);
}

}  // namespace

const Usage& ProgramUsage() {
  // The entries view strings owned by SettingRows, which live on as statics. This vector and the
  // drives text below must be static too, and come before usage, which refers to both.
  static const std::vector<SettingEntry> settings = [] {
    std::vector<SettingEntry> entries;
    for (const SettingRow& row : SettingRows()) {
      if (row.read_by == ReadBy::kProgram) {
        // The row's help sentence is not carried over; an entry shows the values and the default.
        entries.push_back({row.term, row.values, row.default_value});
      }
    }
    return entries;
  }();
  static const std::string drives =
      "Drive C: is the host's / and shows host names in their 8.3 DOS form; " +
      std::string(SettingRowOf(Setting::kDrives).name) + "x makes a host directory drive x.";
  static const Usage usage = {
      .name = "kivoplay",
      .summary = "keyboard-driven player for KV1 song files",
      .synopsis = kSynopsis,
      .description =
          "KivoPlay shows the score of a KV1 song a page at a time on a 640 x 480, "
          "16-colour screen and plays it on a PC speaker, an FM synthesizer or MIDI, "
          "on a virtual PC of its own that reaches the window, the sound card, MIDI, "
          "serial ports and printers of this machine. ALT-F opens its FEATURES menu; "
          "Escape asks whether to quit.",
      .arguments = kArguments,
      .files_intro =
          "The program looks for its files in its own directory and starts there: "
          "the one the executable is in, or, installed, the user's "
          "$XDG_DATA_HOME/kivoplay (~/.local/share/kivoplay), the root of a drive of "
          "its own, where the first start puts the sample songs and a sounder.txt of "
          "2, and every start adds those missing and the installed font:",
      .files = kFiles,
      .drives = drives,
      .settings_intro =
          "The virtual PC is set with environment variables; a bad value is refused "
          "with one line and exit status 2:",
      .settings = settings,
      .more =
          "README.md in the sources tells more: key scripts, the trace, rendering "
          "a song to a WAV or FLAC file headless.",
  };
  return usage;
}

std::string_view ProgramVersion() { return PROGRAM_VERSION; }

std::string VersionText() {
  return std::string("kivoplay (KivoPlay for Linux) ") + std::string(ProgramVersion()) +
         "\nKivoPlay is made by the KivoPlay contributors.\n";
}

std::string UsageText() {
  const Usage& u = ProgramUsage();
  std::string out;
  for (std::size_t i = 0; i < u.synopsis.size(); ++i) {
    // Both strings are seven characters wide, which lines up the later forms under the first.
    out += i == 0 ? "Usage: " : "       ";
    out += u.synopsis[i];
    out += '\n';
  }
  out += '\n';
  AppendWrapped(out, u.description, 0, 0);
  out += "\nArguments:\n";
  for (const UsageEntry& e : u.arguments) AppendEntry(out, e.term, e.text, 16);
  out += '\n';
  AppendWrapped(out, u.files_intro, 0, 0);
  for (const UsageEntry& e : u.files) AppendEntry(out, e.term, e.text, 16);
  AppendWrapped(out, u.drives, 0, 0);
  out += '\n';
  AppendWrapped(out, u.settings_intro, 0, 0);
  // Values and default are joined into one text before wrapping, so a line can break anywhere
  // between them: "8086, 286, 386 (default: 386)". The text starts at column 22 here instead of
  // 16, as the variable names are longer than the terms above.
  for (const SettingEntry& s : u.settings) {
    std::string text(s.values);
    text += " (default: ";
    text += s.default_value;
    text += ")";
    AppendEntry(out, s.name, text, 22);
  }
  out += '\n';
  AppendWrapped(out, u.more, 0, 0);
  return out;
}

}  // namespace host
