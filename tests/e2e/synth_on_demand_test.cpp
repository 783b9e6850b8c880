// The embedded synthesizer as a user meets it: its soundfont is loaded when
// a MIDI device becomes the output, at start-up or in CONFIGURE, and never
// for a run that plays on the speaker or FM. A font that passes the check
// made at start but will not load costs one line, silent MIDI and exit 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/installed_program.h"
#include "support/soundfont_forms.h"

namespace {

using testing_support::InstalledProgramTest;
using testing_support::kConfigure;
using testing_support::kOpenFirstSong;
using testing_support::kPastStartPauses;
using testing_support::kPlay;
using testing_support::ThreeNoteSong;

class SynthLoading : public InstalledProgramTest {
 protected:
  float Peak(const std::string& wav) {
    int rate = 0;
    const std::vector<float> x = audio_test::ReadMono(out() / wav, &rate);
    float peak = 0.0f;
    for (const float v : x) peak = std::max(peak, std::abs(v));
    return peak;
  }
  std::size_t MidiBytes() {
    std::size_t n = 0;
    for (const auto& line : trace()) n += line.kind == "midi" ? 1 : 0;
    return n;
  }
};

TEST_F(SynthLoading, TheFontIsLoadedWhenAMidiDeviceBecomesTheOutput) {
  const auto hollow = out() / "hollow.sf2";
  testing_support::WriteFile(hollow, testing_support::HollowSoundfont());
  const std::string says = "kivoplay: the soundfont " + hollow.string() +
                           " cannot be loaded: Failed to load SoundFont \"" + hollow.string() +
                           "\"; MIDI plays silently\n";
  struct Row {
    const char* how;
    const char* sounder;
    std::string keys;  // before PLAY
    bool loaded;
  };
  const Row rows[] = {
      {"speaker", "1", "", false},
      {"FM", "2", "", false},
      {"MIDI at start", "4", "", true},
      {"MIDIATOR at start", "3", "", true},
      {"MIDI chosen in CONFIGURE", "1", std::string(kConfigure) + "key down down down enter\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    install(row.sounder, {{"THREE.KV1", ThreeNoteSong()}});
    const auto r = run(
        std::string(kPastStartPauses) + kOpenFirstSong + row.keys + kPlay + "wait 600\nkey esc y\n",
        {{"KIVOPLAY_MIDI", "synth:" + hollow.string()},
         {"KIVOPLAY_AUDIO", "wav:" + (out() / "run.wav").string()},
         {"KIVOPLAY_COM1", "midiator"}});
    EXPECT_EQ(r.err, row.loaded ? says : "");
    EXPECT_EQ(r.exit_code, row.loaded ? 3 : 0);
    if (row.loaded) {
      // The run went on: the song's notes left on the MIDI line, unheard.
      EXPECT_GE(MidiBytes(), 9u);
      EXPECT_EQ(Peak("run.wav"), 0.0f);
    } else {
      EXPECT_GT(Peak("run.wav"), 0.05f);
    }
  }
}

TEST_F(SynthLoading, MidiChosenInConfigurePlaysWithNothingLate) {
  install("1", {{"THREE.KV1", ThreeNoteSong()}});
  const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + kConfigure +
                         "key down down down enter\n" + kPlay + "wait 600\nkey esc y\n",
                     {{"KIVOPLAY_AUDIO", "wav:" + (out() / "run.wav").string()}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_GT(Peak("run.wav"), 0.05f);
}

}  // namespace
