// kv1 convert from a KV1 song, each output checked from the outside against
// the player itself: the MIDI file read back beside the player's trace, the
// PNG pages beside its screenshots, the PDF rasterised, the sound measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "sound/pitch_tables.h"
#include "support/audio_analysis.h"
#include "support/installed_program.h"
#include "support/kv1_tool.h"
#include "support/pdf_tools.h"

namespace {

using testing_support::ReadMidiNotes;
using testing_support::RunKv1;
using testing_support::SampleSong;
using testing_support::TraceLine;

// A note as the FM chip was told it: the key from the pitch tables, and
// when it began and ended.
struct ChipNote {
  int key = 0;
  double on = 0;  // seconds
  double off = 0;
};

std::vector<ChipNote> FmNotes(const std::vector<TraceLine>& trace) {
  std::vector<ChipNote> notes;
  unsigned a0 = 0;
  bool on = false;
  for (const TraceLine& l : trace) {
    if (l.kind != "fm") continue;
    if (l.a == 0xA0) a0 = l.b;
    if (l.a != 0xB0) continue;
    const double t = static_cast<double>(l.t) / pc::kPitInputHz;
    if (on) notes.back().off = t;
    on = (l.b & 0x20) != 0;
    if (on) {
      int key = 0;
      for (int i = 1; i < kPitchCount; ++i) {
        if (FmFnumLowTable[i] == a0 && FmKeyBlockTable[i] == l.b) key = i + 31;
      }
      notes.push_back({key, t, t});
    }
  }
  return notes;
}

class Kv1ExportTest : public testing_support::InstalledProgramTest {
 protected:
  Kv1ExportTest() { FillPitchTables(); }

  std::filesystem::path out_file(const std::string& name) const { return out() / name; }
  void convert(const std::string& song, const std::string& output,
               std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"convert", SampleSong(song).string(),
                                     out_file(output).string()};
    args.insert(args.end(), options.begin(), options.end());
    const auto run = RunKv1(args, out());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
};

TEST_F(Kv1ExportTest, MidiPagesAndPdfAreWhatThePlayerTimesAndShows) {
  install("2");
  std::filesystem::copy_file(SampleSong("RAINSONG.KV1"), prog() / "RAINSONG.KV1");
  const auto player =
      run("key space\nwait 16\nkey space\nwait 1\n" + std::string(testing_support::kOpenFirstSong) +
          shot("p1") + "key pgdn\nwait 1\n" + shot("p2") +
          "key pgdn pgdn pgdn pgdn pgdn pgdn pgdn pgdn\nwait 1\n" + shot("p10") +
          testing_support::kPlay + "wait 66000\nkey esc y\n");
  ASSERT_EQ(player.exit_code, 0) << player.err;

  // The MIDI file: every note the chip sounded, at its key and its time.
  convert("RAINSONG.KV1", "rain.mid", {"--timing", "player"});
  const auto midi = ReadMidiNotes(out_file("rain.mid"));
  ASSERT_TRUE(midi);
  const std::vector<ChipNote> chip = FmNotes(trace());
  ASSERT_EQ(midi->notes.size(), chip.size());
  ASSERT_GT(chip.size(), 200u);
  // PLAY comes at a moment of its own within a timer tick, so the first
  // note ends on the tick after its stored length less whatever part of a
  // tick had passed when it began: in the player's run and the tool's alike
  // it is up to a tick short. Every later note starts on a tick.
  const double tick = 4096.0 / pc::kPitInputHz;
  for (std::size_t i = 0; i < chip.size(); ++i) {
    const auto& m = midi->notes[i];
    EXPECT_EQ(m.key, chip[i].key) << i;
    EXPECT_EQ(m.channel, 1) << i;
    EXPECT_NEAR(m.off_seconds - midi->notes[1].on_seconds, chip[i].off - chip[1].on, 0.0005) << i;
    if (i == 0) continue;
    EXPECT_NEAR(m.on_seconds - midi->notes[1].on_seconds, chip[i].on - chip[1].on, 0.0005) << i;
  }
  EXPECT_NEAR(midi->notes[0].off_seconds - midi->notes[0].on_seconds, chip[0].off - chip[0].on,
              tick);
  EXPECT_LE(midi->notes[0].off_seconds - midi->notes[0].on_seconds, 181 * tick + 0.0002);
  // The beat is the quarter note as the player sounds it at tempo 96: the
  // second note, after a quarter note, starts on beat 2.
  EXPECT_EQ(midi->pulses_per_quarter, 181 * 8);
  EXPECT_EQ(midi->us_per_quarter, 621344);
  EXPECT_EQ(midi->notes[1].on_pulses, midi->pulses_per_quarter);

  // One PNG a page, each the player's own screen.
  convert("RAINSONG.KV1", "page-%d.png");
  for (const char* page : {"1", "2", "10"}) {
    const auto made = host::ReadIndexedPng(out_file(std::string("page-") + page + ".png"));
    ASSERT_TRUE(made) << page;
    const host::IndexedImage shown = image(std::string("p") + page);
    EXPECT_TRUE(made->indices == shown.indices) << "page " << page;
    EXPECT_EQ(made->palette, shown.palette) << "page " << page;
  }
  EXPECT_TRUE(std::filesystem::exists(out_file("page-9.png")));
  EXPECT_FALSE(std::filesystem::exists(out_file("page-11.png")));

  // The PDF: a page for each, the screen on it pixel for pixel at 64 dpi.
  convert("RAINSONG.KV1", "rain.pdf");
  EXPECT_EQ(testing_support::PdfPageCount(out_file("rain.pdf")), 10);
  const auto page2 = testing_support::RenderPdfPage(out_file("rain.pdf"), 2, 64);
  ASSERT_TRUE(page2);
  ASSERT_EQ(page2->width, 640);
  ASSERT_EQ(page2->height, 480);
  // The rasteriser places the image a fraction of a pixel off, so a pixel
  // may take some of its neighbours' grey; it takes nothing from farther.
  const host::IndexedImage shown = image("p2");
  const auto gray = [&](int x, int y) {
    x = std::clamp(x, 0, 639);
    y = std::clamp(y, 0, 479);
    const auto& rgb = shown.palette[shown.indices[static_cast<std::size_t>(y * 640 + x)]];
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  };
  int differing = 0;
  int exact = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      double low = 255;
      double high = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          low = std::min(low, gray(x + dx, y + dy));
          high = std::max(high, gray(x + dx, y + dy));
        }
      }
      const double v = page2->at(x, y);
      if (v < low - 4 || v > high + 4) ++differing;
      if (std::fabs(v - gray(x, y)) <= 4) ++exact;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(exact, 640 * 480 * 85 / 100);
}

// The sound of a song on each device: every note at its pitch over its
// time, as the MIDI file (checked against the player above) times it.
TEST_F(Kv1ExportTest, AudioOnEachDeviceSoundsEachNoteAtItsTime) {
  convert("MELODY.KV1", "melody.mid", {"--timing", "player"});
  const auto midi = ReadMidiNotes(out_file("melody.mid"));
  ASSERT_TRUE(midi);
  // The speaker and the FM chip sound the player's pitch tables, measured to
  // a few cents. The synthesizer's piano, whose partials and the release of
  // the note before blur such a measure, is heard at its own key rather
  // than at any within three semitones.
  const auto speaker_hz = [](int key) {
    return pc::kPitInputHz / static_cast<double>(PitDivisorTable[key - 31]);
  };
  const auto fm_hz = [](int key) {
    const unsigned block = FmKeyBlockTable[key - 31];
    const double fnum = FmFnumLowTable[key - 31] | (block & 3) << 8;
    return fnum * 49716.0 / std::pow(2.0, 20 - ((block >> 2) & 7));
  };
  const auto tempered_hz = [](int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); };
  struct Case {
    const char* device;
    const char* file;
    double (*hz)(int key);
    double settle_seconds;
    double cents;
  };
  for (const Case& c :
       {Case{"speaker", "speaker.wav", +speaker_hz, 0.02, 5},
        Case{"fm", "fm.flac", +fm_hz, 0.04, 3}, Case{"midi", "midi.flac", +tempered_hz, 0.1, 0}}) {
    convert("MELODY.KV1", c.file, {"--device", c.device});
    int rate = 0;
    const std::vector<float> x = audio_test::ReadMono(out_file(c.file), &rate);
    ASSERT_EQ(rate, 48000) << c.device;
    const double end = midi->notes.back().off_seconds;
    EXPECT_NEAR(static_cast<double>(x.size()) / rate, end + 0.5, 0.02) << c.device;
    int measured = 0;
    for (const auto& n : midi->notes) {
      if (n.off_seconds - n.on_seconds < 3 * c.settle_seconds + 0.04) continue;
      const auto begin = static_cast<std::size_t>((n.on_seconds + c.settle_seconds) * rate);
      const auto stop = static_cast<std::size_t>((n.off_seconds - 0.005) * rate);
      const double hz = c.hz(n.key);
      if (c.cents > 0) {
        EXPECT_NEAR(audio_test::Cents(audio_test::MeasureHz(x, begin, stop, hz, rate), hz), 0,
                    c.cents)
            << c.device << " key " << n.key << " at " << n.on_seconds;
      } else {
        int loudest = 0;
        double loudest_db = -1e9;
        for (int key = n.key - 3; key <= n.key + 3; ++key) {
          const double db = audio_test::LevelDb(x, begin, stop, c.hz(key), rate);
          if (db > loudest_db) {
            loudest_db = db;
            loudest = key;
          }
        }
        EXPECT_EQ(loudest, n.key) << c.device << " at " << n.on_seconds;
      }
      ++measured;
    }
    EXPECT_GT(measured, 10) << c.device;
  }
  // On the speaker a rest is silence and a note starts at its sample.
  int rate = 0;
  const std::vector<float> x = audio_test::ReadMono(out_file("speaker.wav"), &rate);
  // The level of what changes: a speaker at rest holds its output still.
  const auto rms = [&](double from, double to) {
    const auto a = static_cast<std::size_t>(from * rate);
    const auto b = static_cast<std::size_t>(to * rate);
    double mean = 0;
    for (std::size_t i = a; i < b; ++i) mean += x[i];
    mean /= static_cast<double>(b - a);
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += (x[i] - mean) * (x[i] - mean);
    return std::sqrt(sum / static_cast<double>(b - a));
  };
  int gaps = 0;
  for (std::size_t i = 1; i < midi->notes.size(); ++i) {
    const double gap_start = midi->notes[i - 1].off_seconds;
    const double onset = midi->notes[i].on_seconds;
    // The speaker dies away over some 0.1 s after its gate closes.
    if (onset - gap_start < 0.15) continue;
    EXPECT_LT(rms(onset - 0.02, onset - 0.0005), 0.005) << "rest before " << onset;
    EXPECT_GT(rms(onset + 0.001, onset + 0.01), 0.05) << "note at " << onset;
    ++gaps;
  }
  EXPECT_GE(gaps, 2);
  // The file begins with the first note.
  EXPECT_GT(rms(0, 0.01), 0.05);
}

// --gain: the same sound louder by the gain, in WAV and FLAC alike; what
// would pass full scale is held there, and one warning says how much.
TEST_F(Kv1ExportTest, GainMakesTheSoundLouderAndSaturatesWhatWouldClip) {
  convert("MELODY.KV1", "plain.wav", {"--no-progress"});
  convert("MELODY.KV1", "louder.flac", {"--gain", "12", "--no-progress"});
  int rate = 0;
  const std::vector<float> plain = audio_test::ReadMono(out_file("plain.wav"), &rate);
  const std::vector<float> louder = audio_test::ReadMono(out_file("louder.flac"), &rate);
  ASSERT_EQ(plain.size(), louder.size());
  float peak = 0;
  double worst = 0;
  const double factor = std::pow(10.0, 12 / 20.0);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    peak = std::max(peak, std::fabs(plain[i]));
    worst = std::max(worst, std::fabs(louder[i] - plain[i] * factor));
  }
  ASSERT_GT(peak, 0.05f);
  ASSERT_LT(peak * factor, 1.0);  // nothing clips at +12 dB
  EXPECT_LT(worst, 1.0 / 32768);

  const auto clipped = RunKv1({"convert", SampleSong("MELODY.KV1").string(),
                               out_file("clipped.wav").string(), "--gain", "40", "--no-progress"},
                              out());
  ASSERT_EQ(clipped.exit_code, 0) << clipped.err;
  EXPECT_NE(clipped.err.find("clipped.wav: "), std::string::npos) << clipped.err;
  EXPECT_NE(clipped.err.find(" samples clipped at +40 dB\n"), std::string::npos) << clipped.err;
  EXPECT_EQ(std::count(clipped.err.begin(), clipped.err.end(), '\n'), 1) << clipped.err;
  const std::vector<float> loud = audio_test::ReadMono(out_file("clipped.wav"), &rate);
  const float loudest = *std::max_element(loud.begin(), loud.end());
  EXPECT_GE(loudest, 32767.0f / 32768);
  EXPECT_LE(loudest, 1.0f);
}

}  // namespace
