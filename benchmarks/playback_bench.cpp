// A whole sample song played by the engine and rendered to WAV on the
// speaker, on FM and on the MPU-401 through the embedded synthesizer: how
// many times faster than real time, and how far each note-on lands from its
// timer tick (and, on the synthesizer, from its own sample).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/scaled.h"
#include "host/audio/mixed_sound_output.h"
#include "pc/machine.h"
#include "pc/services/conio.h"
#include "pc/services/far_heap.h"
#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/sample_clock.h"
#include "shell/shell_reset.h"
#include "song/song_file.h"
#include "song/song_model.h"
#include "song/song_play.h"
#include "sound/fm.h"
#include "sound/mpu401_output.h"
#include "sound/note_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

namespace {

// Passes the sound on to the file and keeps the worst distance of a note-on
// (speaker gate opened, FM key-on, MIDI Note On) from the tick before it.
class OnsetProbe final : public pc::SoundEventSink, public pc::MidiSink {
 public:
  // The phase is one tick's time reduced to its offset within a tick period, so a past or a coming
  // tick serves equally well as the reference.
  explicit OnsetProbe(host::MixedSoundOutput* out, pc::Cycles tick_phase)
      : out_(out), phase_(tick_phase % pc::kFastTickCycles) {}
  void speaker_changed(pc::Cycles t, const pc::SpeakerState& s) override {
    const bool sounding = s.enabled && s.counting;
    // Only the change from silent to sounding counts, so a new divisor written while the speaker
    // is already on adds no note.
    if (sounding && !speaker_on_) note_on(t);
    speaker_on_ = sounding;
    out_->speaker_changed(t, s);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    // Bit 0x20 of register 0xB0 is the first channel's key-on. A write with the bit clear, as at a
    // note's end, is passed on without being counted.
    if (reg == 0xB0 && (value & 0x20) != 0) note_on(t);
    out_->opl_write(t, reg, value);
  }
  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    // MIDI data bytes stay below 0x80, so a key or velocity cannot be mistaken for this status
    // byte.
    if (byte == 0x90) note_on(t);
    out_->midi_byte(t, byte);
  }
  double worst_samples = 0;
  int notes = 0;

 private:
  void note_on(pc::Cycles t) {
    // Adding a whole period before subtracting the phase keeps the difference from going below
    // zero. With a phase of 100, a note at 110 gives 10, but one at 90 gives a period less 10: a
    // note just ahead of its tick reads as almost a full tick late.
    const pc::Cycles since = (t + pc::kFastTickCycles - phase_) % pc::kFastTickCycles;
    worst_samples =
        std::max(worst_samples, static_cast<double>(since) * peripherals::kOutputRateHz /
                                    static_cast<double>(pc::kPitInputHz));
    ++notes;
  }
  // Borrowed: the output must outlive the probe.
  host::MixedSoundOutput* out_;
  pc::Cycles phase_;
  bool speaker_on_ = false;
};

// Stands in as the machine's sink from construction, because the probe needs the timer's phase and
// so can be made only once the machine runs. While the pointer is null, events are dropped, which
// keeps set-up sounds out of the file and the note count.
struct Forward final : public pc::SoundEventSink, public pc::MidiSink {
  OnsetProbe* to = nullptr;
  void speaker_changed(pc::Cycles t, const pc::SpeakerState& s) override {
    if (to != nullptr) to->speaker_changed(t, s);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    if (to != nullptr) to->opl_write(t, reg, value);
  }
  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    if (to != nullptr) to->midi_byte(t, byte);
  }
};

void PlaySampleSong(benchmark::State& state, std::int16_t device) {
  const auto songs = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs";
  if (!std::filesystem::exists(songs / "MELODY.KV1")) {
    state.SkipWithError("songs/MELODY.KV1 not found in the source tree");
    return;
  }
  const auto wav = std::filesystem::temp_directory_path() /
                   ("kivoplay_bench_" + std::to_string(::getpid()) + ".wav");
  double audio_seconds = 0;
  double wall_seconds = 0;
  double worst = 0;
  std::int64_t worst_block_delay = 0;
  int notes = 0;
  for (auto _ : state) {
    host::WriteFailures failures;
    std::unique_ptr<host::MixedSoundOutput> out = host::OpenAudioFile(wav, failures);
    const peripherals::MidiSynth* synth = nullptr;
    if (device == kDeviceMpu) {
      auto s = std::make_unique<peripherals::MidiSynth>(peripherals::kOutputRateHz,
                                                        peripherals::kDefaultSoundfont);
      // The output takes ownership on the next line; this plain pointer remains for reading the
      // delay and is good only while the output lives.
      synth = s.get();
      out->set_midi_synth(std::move(s));
    }
    // Declared before the machine, so it is destroyed after it and the machine's sink pointers
    // never dangle.
    Forward forward;
    pc::MachineConfig cfg;
    cfg.drives[2] = songs;
    cfg.drives[3] = std::filesystem::path(KIVOPLAY_BUILD_DIR);
    cfg.start_directory = songs;
    pc::MachineHost host;
    host.sound = &forward;
    host.midi = &forward;
    host.write_stdout = [](std::string_view) {};
    pc::Machine machine(cfg, host);
    ResetProgram();
    GfxSetVideoMode(kGfxMode640x480x16);
    ScaleX = ScaleY = 1.0f;
    DrawGlyphSheet();
    BuildGlyphImages();
    GfxRegisterFonts("D:\\TESSARY.FON");
    GfxSetFont("n2");
    FillPitchTables();
    TimerInstall();
    TimerSetCountdown(2);
    while (TimerGetCountdown() > 0) pc::ConsoleKeyWaiting();
    OutputDevice = device;
    if (device == 2) FmInit();
    if (device == kDeviceMpu) MpuInit();
    SongLoad("MELODY.KV1", 1);

    const pc::Cycles start = machine.clock().now();
    OnsetProbe probe(out.get(), machine.pit().next_irq0());
    forward.to = &probe;
    const auto t0 = std::chrono::steady_clock::now();
    SongPlay();
    // Finishing falls inside the timed span, so the speed includes whatever rendering is left when
    // the song ends.
    out->finish(machine.clock().now());
    wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    audio_seconds +=
        static_cast<double>(machine.clock().now() - start) / static_cast<double>(pc::kPitInputHz);
    // The worst distance is kept over all iterations, while the note count below is overwritten
    // and stands for a single play.
    worst = std::max(worst, probe.worst_samples);
    if (synth != nullptr)
      worst_block_delay = std::max(worst_block_delay, synth->worst_delay_samples());
    notes = probe.notes;

    // The probe is detached before shutdown, so register writes or MIDI bytes sent from here on do
    // not reach the finished output.
    forward.to = nullptr;
    if (device == 2) FmShutdown();
    if (device == kDeviceMpu) MpuShutdown();
    OutputDevice = 0;
    SongClear();
    FreeGlyphImages();
    // The driver state is global and outlasts this iteration's machine; clearing it lets the next
    // iteration install the timer from a fresh state.
    TimerDriver = TimerDriverState{};
  }
  std::filesystem::remove(wav);
  // Both sums cover only the play itself, unlike the benchmark's own time, which also includes
  // building the machine, fonts and glyphs.
  state.counters["x_realtime"] = audio_seconds / wall_seconds;
  state.counters["onset_error_samples"] = worst;
  state.counters["notes"] = notes;
  if (device == kDeviceMpu) {
    // Tick to Note On, then Note On to the synthesizer block that plays it.
    state.counters["synth_block_delay_max_samples"] = static_cast<double>(worst_block_delay);
    // The two maxima may come from different notes, so their sum is an upper bound. At 48,000 Hz,
    // 10 samples and 62 samples would give 72 * 1000 / 48000 = 1.5 ms.
    state.counters["onset_error_max_ms"] =
        (worst + static_cast<double>(worst_block_delay)) * 1000.0 / peripherals::kOutputRateHz;
  }
}

void BM_PlaySampleSongSpeaker(benchmark::State& state) { PlaySampleSong(state, 1); }
void BM_PlaySampleSongFm(benchmark::State& state) { PlaySampleSong(state, 2); }

BENCHMARK(BM_PlaySampleSongSpeaker)->Unit(benchmark::kMillisecond);
void BM_PlaySampleSongMidiSynth(benchmark::State& state) { PlaySampleSong(state, kDeviceMpu); }

BENCHMARK(BM_PlaySampleSongFm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySampleSongMidiSynth)->Unit(benchmark::kMillisecond);

}  // namespace
