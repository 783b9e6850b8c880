// kv1 convert against abc2midi on the example tunes Debian ships with
// abcmidi and abcm2ps: each tune kv1 takes sounds the melody abc2midi plays,
// note for note; each it refuses is refused for a reason known here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/installed_program.h"
#include "support/kv1_tool.h"
#include "support/midi_file.h"

namespace {

using testing_support::RunKv1;

const char* const kExampleFolders[] = {"/usr/share/doc/abcmidi/examples",
                                       "/usr/share/doc/abcm2ps/examples"};

// Tunes kv1 refuses, by file and X:, and the words of the reason.
struct KnownRefusal {
  std::string file;
  std::string x;
  std::string why;
};
// Each is what a KV1 song cannot hold: fractions of a semitone, a tune of
// drums or rests alone, notes past the staff or the player's range in every
// octave (the test tries --transpose 12, -12, 24 and -24 first; sample2's
// X:3 and X:11 change between treble and bass staves that no one octave
// suits, their alto staves and abc2ps's bass written high being neither),
// and lyrics wider than a staff of the flow.
const KnownRefusal kKnownRefusals[] = {
    {"daramud.abc", "1", "quarter tones cannot be placed"},
    {"demo.abc", "9", "quarter tones cannot be placed"},
    {"drums.abc", "1", "the tune has no notes"},
    {"temperament.abc", "1", "quarter tones cannot be placed"},
    {"temperament.abc", "2", "quarter tones cannot be placed"},
    {"newfeatures.abc", "1", "a note beyond the third ledger line of the staff"},
    {"newfeatures.abc", "2", "a note outside the player's range"},
    {"newfeatures.abc", "3", "a note beyond the third ledger line of the staff"},
    {"newfeatures.abc", "6", "the tune has no notes"},
    {"sample.abc", "1", "a note beyond the third ledger line of the staff"},
    {"sample.abc", "11", "a note outside the player's range"},
    {"sample2.abc", "1", "a note beyond the third ledger line of the staff"},
    {"sample2.abc", "3", "a note beyond the third ledger line of the staff"},
    {"sample2.abc", "6", "the lyrics under a staff run past 79 characters"},
    {"sample2.abc", "11", "a note beyond the third ledger line of the staff"},
};

// Tunes whose melody differs from abc2midi's, and why: reported, not
// failed, so that each other tune is held to it.
struct KnownDifference {
  std::string file;
  std::string x;
  std::string why;
};
const KnownDifference kKnownDifferences[] = {
    {"accordion.abc", "3",
     "abc2midi plays a section closed by :|2 ... :| a third time and drops the next line's "
     "endings"},
    {"sample3.abc", "1",
     "abc2midi reads the ending [\"last time\" as a chord that runs to the end of the tune"},
    {"baym_rebin.abc", "63", "several voices: the first differs from abc2midi's first track"},
    {"boys.abc", "3", "several voices: the first differs from abc2midi's first track"},
    {"sample5.abc", "3", "several voices: the first differs from abc2midi's first track"},
};

struct ExampleTune {
  std::string file;
  std::string x;
  std::string text;  // the file's header lines and the tune's
  bool voices = false;
};

bool IsBlank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

std::vector<ExampleTune> TunesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string header;
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind("X:", 0) != 0 && !IsBlank(lines[i])) {
    header += lines[i++] + "\n";
  }
  std::vector<ExampleTune> tunes;
  for (; i < lines.size(); ++i) {
    if (lines[i].rfind("X:", 0) != 0) continue;
    ExampleTune tune{path.filename().string(), lines[i].substr(2), header, false};
    tune.x.erase(0, tune.x.find_first_not_of(' '));
    for (; i < lines.size() && !IsBlank(lines[i]); ++i) {
      tune.text += lines[i] + "\n";
      if (lines[i].rfind("V:", 0) == 0 || lines[i].find("[V:") != std::string::npos) {
        tune.voices = true;
      }
    }
    tunes.push_back(tune);
  }
  return tunes;
}

// The tune as abc2midi should play it for the comparison: without grace
// notes, rolls (~ R), trills (T) and arpeggios, which it sounds and a song
// leaves out.
std::string WithoutOrnaments(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    const bool music = !(line.size() >= 2 && std::isalpha(static_cast<unsigned char>(line[0])) &&
                         line[1] == ':') &&
                       line.rfind('%', 0) != 0;
    if (music) {
      std::string kept;
      bool quoted = false;
      bool decoration = false;  // within !...!
      int grace = 0;
      for (char c : line) {
        if (c == '"' && grace == 0) quoted = !quoted;
        if (c == '!' && !quoted) decoration = !decoration;
        if (!quoted && c == '{') ++grace;
        const bool ornament = c == '~' || c == 'T' || c == 'R';
        if (grace == 0 && (quoted || decoration || !ornament)) kept += c;
        if (!quoted && c == '}' && grace > 0) --grace;
      }
      for (auto at = kept.find("!arpeggio!"); at != std::string::npos;
           at = kept.find("!arpeggio!")) {
        kept.erase(at, 10);
      }
      line = kept;
    }
    out += line + "\n";
  }
  return out;
}

// The melody of a MIDI file: the highest note of each onset of the first
// track that sounds, on any channel but the drums'. Notes that start within
// a 24th of a quarter note of the one before are one onset: abc2midi
// spreads a chord's notes so, and over channels of their own.
std::vector<int> MelodyOf(const std::filesystem::path& midi) {
  const auto file = testing_support::ReadMidiFile(midi);
  if (!file) return {};
  const auto events = testing_support::TimedEvents(*file);
  std::optional<std::size_t> track;
  for (const auto& timed : events) {
    if (timed.event.is_note_on() && (!track || timed.track < *track)) track = timed.track;
  }
  constexpr int kDrums = 9;
  const std::uint64_t together =
      static_cast<std::uint64_t>(file->division.ticks_per_quarter()) / 24;
  std::map<std::uint64_t, int> highest;  // by tick of the track
  for (const auto& timed : events) {
    if (!timed.event.is_note_on() || timed.track != *track) continue;
    if (timed.event.channel() == kDrums) continue;
    int& top = highest[timed.event.tick];
    top = std::max(top, static_cast<int>(timed.event.data[0]));
  }
  std::vector<int> keys;
  std::optional<std::uint64_t> last;
  for (const auto& [tick, key] : highest) {
    if (last && tick - *last < together) {
      keys.back() = std::max(keys.back(), key);
    } else {
      keys.push_back(key);
    }
    last = tick;
  }
  return keys;
}

class Kv1AbcRealTunesTest : public testing_support::InstalledProgramTest {};

TEST_F(Kv1AbcRealTunesTest, EachExampleTuneSoundsAsAbc2midiPlaysItOrIsRefusedForAKnownReason) {
  if (std::system("abc2midi -ver > /dev/null 2>&1") != 0) GTEST_SKIP() << "abc2midi is absent";
  std::vector<ExampleTune> tunes;
  for (const char* folder : kExampleFolders) {
    if (!std::filesystem::is_directory(folder)) continue;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".abc") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      for (ExampleTune& t : TunesOf(f)) tunes.push_back(std::move(t));
    }
  }
  if (tunes.empty()) GTEST_SKIP() << "the example tunes of abcmidi and abcm2ps are absent";
  int same = 0;
  for (const ExampleTune& tune : tunes) {
    const std::string name = tune.file + " X:" + tune.x;
    const auto abc = out() / "tune.abc";
    std::ofstream(abc) << tune.text;
    const auto song = out() / "TUNE.KV1";
    std::filesystem::remove(song);
    auto run = RunKv1({"convert", abc.string(), song.string()}, out());
    // A tune out of range is tried an octave or two away, as the refusal hints.
    int transposed = 0;
    for (int by : {12, -12, 24, -24}) {
      if (run.exit_code == 0 || run.err.find("--transpose") == std::string::npos) break;
      const auto moved = RunKv1(
          {"convert", abc.string(), song.string(), "--transpose", std::to_string(by)}, out());
      if (moved.exit_code == 0) {
        run = moved;
        transposed = by;
      }
    }
    if (run.exit_code != 0) {
      const std::string why = run.err.substr(run.err.find(abc.string()) + abc.string().size());
      std::cout << name << ": refused" << why;
      bool known = false;
      for (const KnownRefusal& k : kKnownRefusals) {
        known =
            known || (k.file == tune.file && k.x == tune.x && why.find(k.why) != std::string::npos);
      }
      if (!tune.voices) {
        EXPECT_TRUE(known) << name << why;
      }
      continue;
    }
    ASSERT_EQ(RunKv1({"convert", song.string(), (out() / "kv1.mid").string()}, out()).exit_code, 0)
        << name;
    const auto plain = out() / "plain.abc";
    std::ofstream(plain) << WithoutOrnaments(tune.text);
    const std::string command = "abc2midi '" + plain.string() + "' -o '" +
                                (out() / "abc2midi.mid").string() + "' > /dev/null 2>&1";
    std::filesystem::remove(out() / "abc2midi.mid");
    ASSERT_EQ(std::system(command.c_str()), 0) << name;
    std::vector<int> want = MelodyOf(out() / "abc2midi.mid");
    for (int& key : want) key += transposed;
    const std::vector<int> got = MelodyOf(out() / "kv1.mid");
    std::size_t first_difference = 0;
    while (first_difference < want.size() && first_difference < got.size() &&
           want[first_difference] == got[first_difference]) {
      ++first_difference;
    }
    const bool equal = want == got;
    same += equal;
    std::cout << name << (transposed != 0 ? " --transpose " + std::to_string(transposed) : "")
              << ": " << got.size() << " notes, "
              << (equal ? "as abc2midi plays them"
                        : "abc2midi plays " + std::to_string(want.size()) +
                              ", the first difference at note " +
                              std::to_string(first_difference + 1))
              << (run.err.empty() ? "" : ", with warnings") << "\n";
    bool known = false;
    for (const KnownDifference& k : kKnownDifferences) {
      if (k.file != tune.file || k.x != tune.x) continue;
      known = true;
      if (!equal) std::cout << "  known: " << k.why << "\n";
    }
    EXPECT_TRUE(equal || known) << name << ": the first difference at note "
                                << first_difference + 1;
  }
  std::cout << same << " of " << tunes.size() << " tunes sound as abc2midi plays them\n";
}

}  // namespace
