// The MIDI destinations as a user chooses them: refused at start with one
// line, and a MIDI file left whole however the program ends.
#include <gtest/gtest.h>

#include <fstream>

#include "host/midi/smf_file.h"
#include "support/midi_file.h"
#include "support/program_run.h"
#include "support/soundfont_forms.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::TempDir;

// The first key ends the title pause. Keys typed while the glyph images are built are thrown away,
// so two ticks pass before the second key.
constexpr const char* kSkipPauses = "key space\nwait 2\nkey space\nwait 1\n";

// No script is set, so each run has to end by itself, with the refusal. Exit status, both output
// streams and the wording are then checked row by row.
TEST(MidiDestination, AnUnusableDestinationIsRefusedWithOneLineAndStatus2) {
  TempDir dir;
  const auto text_file = dir.path() / "notes.txt";
  std::ofstream(text_file) << "not a soundfont\n";
  const std::string font = testing_support::HollowSoundfont();
  const auto cut_font = dir.path() / "cut.sf2";
  // The opening bytes stay intact and only the last 20 are lost. The font must be longer than
  // that: a smaller size would wrap round and substr would copy it whole.
  testing_support::WriteFile(cut_font, font.substr(0, font.size() - 20));
  struct Row {
    std::string midi;
    std::string audio;
    // A fragment looked for anywhere in the error output, since the full wording differs by cause.
    std::string says;
  };
  // The two smf rows fail for different reasons: one names a directory that was never made, the
  // other uses a regular file as a directory.
  const Row rows[] = {
      {"synth:" + (dir.path() / "missing.sf2").string(), "none", "does not exist"},
      {"synth:" + text_file.string(), "none", "is not a soundfont"},
      {"synth:" + text_file.string(), "wav:" + (dir.path() / "out.wav").string(),
       "is not a soundfont"},
      // A font cut short is refused whether or not anything would play it.
      {"synth:" + cut_font.string(), "none", "is not a soundfont"},
      {"synth:" + cut_font.string(), "wav:" + (dir.path() / "out.wav").string(),
       "is not a soundfont"},
      {"smf:" + (dir.path() / "no" / "song.mid").string(), "none", "cannot write the MIDI file"},
      {"smf:" + (text_file / "song.mid").string(), "none", "cannot write the MIDI file"},
      // Refused whether or not the machine has a sequencer.
      {"alsa:KivoPlay no such client:0", "none", "ALSA"},
  };
  for (const Row& row : rows) {
    ProgramOptions options;
    options.working_directory = dir.path();
    options.env = {{"KIVOPLAY_MIDI", row.midi}, {"KIVOPLAY_AUDIO", row.audio}};
    const ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 2) << row.midi;
    // Position 0 means the output begins with this prefix, which repeats the setting exactly as
    // given.
    EXPECT_EQ(run.err.find("kivoplay: KIVOPLAY_MIDI=" + row.midi + ": "), 0u) << run.err;
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
    // The first newline must also be the last character, hence exactly one line. Empty output
    // would pass here, as both sides become npos, but the prefix check above rules it out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out, "") << row.midi;
  }
}

TEST(MidiDestination, TheMidiFileIsWholeHoweverTheProgramEnds) {
  TempDir dir;
  struct Row {
    const char* how;
    std::string script;
    // Zero where the script ends the program itself; the ctrl-c row's script only waits, so the
    // interrupt after 300 ms has to end it.
    int interrupt_after_ms;
  };
  const Row rows[] = {
      {"quit", std::string(kSkipPauses) + "key esc\nwait 1\nkey y\n", 0},
      {"ctrl-break", std::string(kSkipPauses) + "break\n", 0},
      {"window closed", std::string(kSkipPauses) + "close\n", 0},
      {"ctrl-c", std::string(kSkipPauses) + "wait 4000000000\n", 300},
  };
  for (const Row& row : rows) {
    // One file per row, so a file left by an earlier run cannot pass for this one's.
    const auto path = dir.path() / (std::string(row.how) + ".mid");
    ProgramOptions options;
    options.working_directory = dir.path();
    options.script = row.script;
    options.interrupt_after_ms = row.interrupt_after_ms;
    options.env = {{"KIVOPLAY_MIDI", "smf:" + path.string()}};
    const ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 0) << row.how << ": " << run.err;
    const std::optional<host::SmfFile> smf = testing_support::ReadMidiFile(path);
    // Stops the test before the empty optional is dereferenced below; the rows after it are then
    // not run.
    ASSERT_TRUE(smf) << row.how;
    EXPECT_EQ(smf->division.ticks_per_quarter(), 5000) << row.how;
    ASSERT_EQ(smf->tracks.size(), 1u) << row.how;
    EXPECT_TRUE(smf->tracks[0].ended) << row.how;
    // The track ends when the run did, after the start pauses.
    EXPECT_GT(host::SmfClock(*smf).length_seconds(), 0.0) << row.how;
  }
}

}  // namespace
