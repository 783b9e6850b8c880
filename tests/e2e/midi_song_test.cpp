// A sample song played on the MIDI devices through the real program, as a
// user renders it: the Standard MIDI File read back with the project's
// reader, and the embedded synthesizer's audio measured note by note.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kv1/record.h"
#include "kv1/symbols.h"
#include "peripherals/sound/audio_mixer.h"
#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/sample_clock.h"
#include "support/audio_analysis.h"
#include "support/installed_program.h"
#include "support/midi_file.h"

namespace {

using testing_support::InstalledProgramTest;
using testing_support::kOpenFirstSong;
using testing_support::kPastStartPauses;
using testing_support::kPlay;
using testing_support::kTickCycles;
using testing_support::TraceLine;

constexpr const char* kSong = "MELODY.KV1";
// A byte on the MIDIATOR's line: ten bits at 38,400 baud (divisor 3).
constexpr double kSerialByteSeconds = 10.0 / 38400.0;
// The fast timer ticks begin when the BIOS tick running at start-up ends,
// some 55 ms in: a song played before that would have a longer first note.
constexpr const char* kPastFirstBiosTick = "wait 20\n";
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
// Work done between a tick and the message it lets go: a few port accesses.
constexpr long long kTickSlackCycles = 128;
// The sample sounds 1/64 of full scale within a few samples of its start.
constexpr float kOnsetLevel = 1.0f / 512.0f;

using Message = testing_support::TraceMidiMessage;

// What the song asks for: each message and the whole ticks since the one
// before it.
struct Expected {
  unsigned status = 0;
  unsigned key = 0;
  long ticks_after_previous = 0;
};

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The notes and rests of the sample song in file order, which is the order
// of play for a song written staff by staff from left to right. It has no
// ties or triplets: every note stands for itself.
std::vector<kv1::Record> SongElements(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = FileBytes(path);
  std::vector<kv1::Record> elements;
  for (std::size_t at = kv1::kRecordBytes; at + kv1::kRecordBytes <= bytes.size();
       at += kv1::kRecordBytes) {
    kv1::Record r;
    kv1::DecodeRecord(bytes.data() + at, kv1::kRecordBytes, r);
    if (r.page == kv1::kTailPage) break;
    if (!kv1::IsNote(r.glyph) && !kv1::IsRest(r.glyph)) continue;
    EXPECT_EQ(r.group, 0) << "element at x " << r.x;
    elements.push_back(r);
  }
  return elements;
}

// A note sounds its length less one tick and the next begins as it ends; a
// rest is silent for its whole length, then releases the last key sounded
// (pitch 0 before any).
std::vector<Expected> ExpectedMessages(const std::vector<kv1::Record>& elements) {
  std::vector<Expected> expected;
  unsigned sounding = 31;
  for (const kv1::Record& e : elements) {
    if (kv1::IsNote(e.glyph)) {
      sounding = static_cast<unsigned>(e.pitch + 31) & 0xFF;
      expected.push_back({kNoteOn, sounding, 0});
      expected.push_back({kNoteOff, sounding, e.ticks - 1});
    } else {
      expected.push_back({kNoteOff, sounding, e.ticks});
    }
  }
  return expected;
}

// Note messages of the MIDI file with their times in seconds.
struct FileMessage {
  unsigned status = 0;
  unsigned key = 0;
  unsigned velocity = 0;
  double seconds = 0;
};

std::vector<FileMessage> FileMessages(const std::filesystem::path& path) {
  std::vector<FileMessage> messages;
  const std::optional<host::SmfFile> smf = testing_support::ReadMidiFile(path);
  if (!smf) return messages;
  for (const testing_support::TimedMidiEvent& e : testing_support::TimedEvents(*smf)) {
    if (!e.event.is_channel() || e.event.data.size() != 2) continue;
    messages.push_back({e.event.status, e.event.data[0], e.event.data[1], e.seconds});
  }
  return messages;
}

double Seconds(unsigned long long cycles) {
  return static_cast<double>(cycles) / static_cast<double>(pc::kPitInputHz);
}

double KeyHz(unsigned key) { return 440.0 * std::pow(2.0, (static_cast<double>(key) - 69) / 12.0); }

class MidiSongTest : public InstalledProgramTest {
 protected:
  // The sample song alone beside the program, on the device given, played to
  // its end and the program quit.
  void play(const std::string& device, std::map<std::string, std::string> env) {
    install(device);
    const auto source = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs" / kSong;
    std::filesystem::copy_file(source, prog() / kSong,
                               std::filesystem::copy_options::overwrite_existing);
    elements_ = SongElements(source);
    expected_ = ExpectedMessages(elements_);
    long song_ticks = 0;
    for (const Expected& e : expected_) song_ticks += e.ticks_after_previous;
    const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + kPastFirstBiosTick + kPlay +
                           "wait " + std::to_string(song_ticks + 1200) + "\nkey esc y\n",
                       std::move(env));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Thank you for playing"), std::string::npos) << r.out;
  }

  // The messages are the song's, in its order, each the song's ticks after
  // the one before it give or take the spread of a message's bytes.
  void expect_song(const std::vector<Message>& messages, unsigned long long spread_cycles) {
    ASSERT_EQ(messages.size(), expected_.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i));
      EXPECT_EQ(messages[i].status, expected_[i].status);
      EXPECT_EQ(messages[i].key, expected_[i].key);
      EXPECT_EQ(messages[i].velocity, expected_[i].status == kNoteOn ? 0x40u : 0u);
      if (i == 0) continue;
      const auto gap = static_cast<long long>(messages[i].t - messages[i - 1].t);
      const long long off_tick = gap - expected_[i].ticks_after_previous * kTickCycles;
      // The song starts part of the way into a tick, which the timer counts
      // as a whole one: the first note is up to a tick off its length.
      const long long slack = static_cast<long long>(kTickSlackCycles + spread_cycles) +
                              (i == 1 ? static_cast<long long>(kTickCycles) : 0);
      EXPECT_LE(std::llabs(off_tick), slack);
    }
  }

  std::vector<kv1::Record> elements_;
  std::vector<Expected> expected_;
};

// The MIDI file holds the song as the trace saw it leave the interface; the
// MIDIATOR on COM1 gives the same notes, each message up to a few serial
// byte times later than the MPU-401 would send it.
TEST_F(MidiSongTest, TheMidiFileHoldsTheSongsNotesAtTheTimesTheyLeftTheInterface) {
  struct Row {
    const char* device;
    std::map<std::string, std::string> env;
    unsigned long long spread_cycles;
    double line_seconds;  // from the last byte's leaving to the MIDI file
  };
  const Row rows[] = {{"4", {}, 16, 0.0},
                      {"3", {{"KIVOPLAY_COM1", "midiator"}}, 2000, kSerialByteSeconds}};
  std::vector<double> relative[2];
  for (std::size_t row = 0; row < 2; ++row) {
    SCOPED_TRACE(std::string("device ") + rows[row].device);
    const auto smf = out() / "song.mid";
    std::map<std::string, std::string> env = rows[row].env;
    env["KIVOPLAY_MIDI"] = "smf:" + smf.string();
    play(rows[row].device, env);
    const std::vector<Message> messages =
        testing_support::TraceMidiMessages(trace(), rows[row].spread_cycles);
    expect_song(messages, rows[row].spread_cycles);
    const std::vector<FileMessage> file = FileMessages(smf);
    ASSERT_EQ(file.size(), messages.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i));
      EXPECT_EQ(file[i].status, messages[i].status);
      EXPECT_EQ(file[i].key, messages[i].key);
      EXPECT_EQ(file[i].velocity, messages[i].velocity);
      EXPECT_NEAR(file[i].seconds, Seconds(messages[i].last_t) + rows[row].line_seconds, 0.0001);
      // From the first note's end, the first time on the timer's beat.
      if (i >= 1) relative[row].push_back(file[i].seconds - file[1].seconds);
    }
  }
  double worst = 0;
  for (std::size_t i = 0; i < std::min(relative[0].size(), relative[1].size()); ++i) {
    worst = std::max(worst, std::abs(relative[0][i] - relative[1][i]));
  }
  RecordProperty("midiator_vs_mpu401_worst_ms", std::to_string(worst * 1000.0));
  // A message waits behind the three bytes of the one before it at most,
  // and is complete with its own third.
  EXPECT_LT(worst, 6 * kSerialByteSeconds);
}

// Samples from a key's start on a block boundary to its first reaching the
// onset level: the attack of the soundfont's own sample.
std::int64_t AttackSamples(unsigned key) {
  peripherals::MidiSynth synth(peripherals::kOutputRateHz, peripherals::kDefaultSoundfont);
  for (const unsigned b : {unsigned{kNoteOn}, key, 0x40u}) {
    synth.midi_byte(0, static_cast<std::uint8_t>(b));
  }
  std::vector<float> out(peripherals::kOutputRateHz / 10, 0.0f);
  synth.render(static_cast<std::int64_t>(out.size()), out.data());
  const auto it =
      std::find_if(out.begin(), out.end(), [](float v) { return std::abs(v) >= kOnsetLevel; });
  return it - out.begin();
}

// The file as it would have been without a message and all after it: the
// MIDI bytes before it played on a synthesizer of the same kind, up to end,
// in the file's 16 bits.
std::vector<float> WithoutMessage(const std::vector<TraceLine>& bytes, std::size_t first_byte,
                                  std::int64_t end) {
  peripherals::MidiSynth synth(peripherals::kOutputRateHz, peripherals::kDefaultSoundfont);
  for (std::size_t i = 0; i < first_byte; ++i) {
    synth.midi_byte(bytes[i].t, static_cast<std::uint8_t>(bytes[i].a));
  }
  std::vector<float> out(static_cast<std::size_t>(end), 0.0f);
  synth.render(end, out.data());
  for (float& v : out) v = static_cast<float>(peripherals::ToPcm16(v)) / 32768.0f;
  return out;
}

// Where the program's audio first parts from the audio without a note is
// where the note starts: less its attack, on the block that took it. Its
// pitch is measured on what the note alone adds, up to its note-off.
TEST_F(MidiSongTest, TheSynthesizerStartsEachNoteWithinABlockAfterItsTimeAtItsKeysPitch) {
  const auto wav = out() / "song.wav";
  play("4", {{"KIVOPLAY_MIDI", "synth"}, {"KIVOPLAY_AUDIO", "wav:" + wav.string()}});
  const std::vector<TraceLine> all = trace();
  std::vector<TraceLine> bytes;
  std::copy_if(all.begin(), all.end(), std::back_inserter(bytes),
               [](const TraceLine& l) { return l.kind == "midi"; });
  const std::vector<Message> messages = testing_support::TraceMidiMessages(all, 16);
  expect_song(messages, 16);
  int rate = 0;
  const std::vector<float> audio = audio_test::ReadMono(wav, &rate);
  ASSERT_EQ(rate, static_cast<int>(peripherals::kOutputRateHz));

  std::map<unsigned, std::int64_t> attack;
  double worst_delay = 0;
  for (std::size_t m = 0; m + 1 < messages.size(); ++m) {
    if (messages[m].status != kNoteOn) continue;
    const Message& on = messages[m];
    SCOPED_TRACE("key " + std::to_string(on.key) + " at " + std::to_string(on.t));
    if (!attack.count(on.key)) attack[on.key] = AttackSamples(on.key);
    const std::int64_t end = peripherals::SampleAt(messages[m + 1].t, peripherals::kOutputRateHz);
    ASSERT_LE(end, static_cast<std::int64_t>(audio.size()));
    std::vector<float> alone = WithoutMessage(bytes, on.first_byte, end);
    for (std::size_t i = 0; i < alone.size(); ++i) alone[i] = audio[i] - alone[i];

    // Until then the file matches sample for sample.
    std::size_t i = 0;
    while (i < alone.size() && std::abs(alone[i]) < kOnsetLevel) ++i;
    const double own = Seconds(on.t) * peripherals::kOutputRateHz;
    const double delay = static_cast<double>(static_cast<std::int64_t>(i) - attack[on.key]) - own;
    // A sample either way for the rounding of the message's time and of the
    // file's 16 bits, and one more for where the note's rise crosses the
    // level over the notes still sounding.
    EXPECT_GE(delay, -2.0);
    EXPECT_LT(delay, peripherals::MidiSynth::kBlockSamples + 1.0);
    worst_delay = std::max(worst_delay, delay);

    // Past the attack, up to the note-off.
    const std::size_t length = alone.size() - std::min(i, alone.size());
    const std::size_t begin = i + std::min(length / 4, static_cast<std::size_t>(0.03 * rate));
    ASSERT_LT(begin, alone.size());
    const std::size_t stop = std::min(alone.size(), begin + static_cast<std::size_t>(rate / 2));
    const double hz = audio_test::HarmonicPeakHz(alone, begin, stop, KeyHz(on.key), rate);
    // A window of a few periods places a partial less finely.
    const double cents = stop - begin < static_cast<std::size_t>(rate / 10) ? 10.0 : 5.0;
    EXPECT_NEAR(audio_test::Cents(hz, KeyHz(on.key)), 0.0, cents);
  }
  RecordProperty("onset_delay_worst_samples", std::to_string(worst_delay));
}

}  // namespace
