#include "host/run.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "host/audio/alsa_pcm_messages.h"
#include "host/audio/audio_pacer.h"
#include "host/audio/mixed_sound_output.h"
#include "host/command_line.h"
#include "host/input/key_script.h"
#include "host/input/signal_input.h"
#include "host/midi/midi_destination.h"
#include "host/printer/printer_port.h"
#include "host/serial/serial_link.h"
#include "host/settings.h"
#include "host/trace_file.h"
#include "host/video/headless_video.h"
#include "host/video/png_io.h"
#include "host/video/sdl_window.h"
#include "host/write_failures.h"
#include "pc/machine.h"

namespace host {
namespace {

constexpr int kBadSettingStatus = 2;

int Refuse(const std::string& message) {
  std::fprintf(stderr, "kivoplay: %s\n", message.c_str());
  return kBadSettingStatus;
}

std::filesystem::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe;
}

pc::MachineConfig MachineConfigOf(const Settings& s, const MidiDestination& midi,
                                  const char* argv0) {
  pc::MachineConfig config;
  config.mpu401_present = midi.mpu401_present;
  config.clock = s.clock;
  config.machine = s.machine;
  config.cpu = s.cpu;
  config.dos_major = s.dos_major;
  config.dos_minor = s.dos_minor;
  config.far_heap_bytes = s.far_heap_bytes;
  config.drives = s.drives;
  config.program_path = ExecutablePath(argv0);
  std::error_code ec;
  config.start_directory = std::filesystem::current_path(ec);
  return config;
}

}  // namespace

int Run(int argc, char** argv, ProgramEntry entry, MixedSoundOutput* audio_output) {
  const CommandLine command = ReadCommandLine(argc, argv);
  if (command.request != CommandLineRequest::kRun) return AnswerCommandLine(command);
  // From the first moment a request to end takes the Ctrl-Break road, and
  // a write that fails (past the file size limit, into a closed pipe) is
  // reported instead of killing the run.
  SignalInput interrupt_key;
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  WriteFailures write_failures;

  const Environment env = ProcessEnvironment();
  auto read = ReadSettings(env, &SdlWindow::DisplayReachable);
  if (const auto* error = std::get_if<SettingsError>(&read)) return Refuse(error->message);
  const Settings& settings = std::get<Settings>(read);
  for (const std::string& warning : UnknownSettingWarnings(SettingNamesInEnvironment())) {
    std::fprintf(stderr, "kivoplay: warning: %s\n", warning.c_str());
  }

  std::unique_ptr<KeyScript> script;
  if (settings.key_script) {
    auto loaded = LoadKeyScript(*settings.key_script);
    if (const auto* error = std::get_if<ScriptError>(&loaded)) return Refuse(error->message);
    script = std::make_unique<KeyScript>(std::move(std::get<std::vector<ScriptCommand>>(loaded)));
  }

  std::unique_ptr<TraceFile> trace;
  if (settings.trace_file) {
    trace = TraceFile::Create(*settings.trace_file, write_failures);
    if (!trace) return Refuse("KIVOPLAY_TRACE: cannot create " + settings.trace_file->string());
  }

  std::unique_ptr<SdlWindow> window;
  HeadlessVideo headless;
  if (settings.video == VideoKind::kWindow) {
    std::string error;
    window = SdlWindow::Open(error, settings.scale);
    if (!window) return Refuse("KIVOPLAY_VIDEO=window: no window could be opened: " + error);
  }

  std::unique_ptr<MixedSoundOutput> owned_audio;
  if (audio_output != nullptr) {
    // Given by the caller.
  } else if (settings.audio == AudioKind::kFile) {
    try {
      owned_audio = OpenAudioFile(settings.audio_file, write_failures);
    } catch (const std::exception& e) {
      return Refuse(std::string("KIVOPLAY_AUDIO: ") + e.what());
    }
  } else if (settings.audio == AudioKind::kSdl) {
    SilenceAlsaPcmMessages();
    owned_audio = OpenSdlAudio();
    const std::string silent = owned_audio->silent_reason();
    if (!silent.empty()) {
      std::fprintf(stderr, "kivoplay: no sound device (%s): songs play silently\n", silent.c_str());
    }
  }
  MixedSoundOutput* const audio = audio_output != nullptr ? audio_output : owned_audio.get();

  MidiDestination midi;
  try {
    midi = OpenMidiDestination(settings.midi, audio, write_failures);
  } catch (const std::exception& e) {
    return Refuse("KIVOPLAY_MIDI=" + settings.midi.text + ": " + e.what());
  }

  if (!window && !script) {
    std::fprintf(stderr,
                 "kivoplay: no window and no key script (KIVOPLAY_KEYS): nothing can type; "
                 "Ctrl-C ends it\n");
  }

  const std::unique_ptr<pc::PrinterPort> printer =
      OpenPrinter(settings.lpt1, settings.virtual_printer, write_failures);
  if (!printer && settings.lpt1.kind != PrinterKind::kNone) {
    return Refuse("KIVOPLAY_LPT1: cannot write " + settings.lpt1.path.string());
  }

  PngScreenshotWriter screenshots;
  std::optional<AudioPacer> audio_pacer;
  if (audio) audio_pacer.emplace(*audio);
  pc::MachineHost machine_host;
  machine_host.video = window ? static_cast<pc::VideoSink*>(window.get()) : &headless;
  machine_host.trace = trace.get();
  machine_host.sound = audio;
  machine_host.midi = midi.sink;
  machine_host.screenshots = &screenshots;
  machine_host.lpt1 = printer.get();
  if (window) machine_host.inputs.push_back(window.get());
  if (script) machine_host.inputs.push_back(script.get());
  machine_host.inputs.push_back(&interrupt_key);
  if (audio_pacer) machine_host.inputs.push_back(&*audio_pacer);

  const std::array<std::pair<const SerialSetting*, const char*>, 2> com_settings = {
      {{&settings.com1, "KIVOPLAY_COM1"}, {&settings.com2, "KIVOPLAY_COM2"}}};
  std::array<std::unique_ptr<pc::SerialLink>, 2> com_links;
  for (std::size_t i = 0; i < com_links.size(); ++i) {
    com_links[i] =
        OpenSerialLink(*com_settings[i].first, com_settings[i].second, machine_host.midi);
    machine_host.com[i] = com_links[i].get();
  }

  int status = 0;
  {
    pc::Machine machine(MachineConfigOf(settings, midi, argv[0]), machine_host);
    if (audio) audio->start(machine.now());
    if (midi.output) midi.output->start(machine.now());
    // DOS hands the program its own path in DOS form.
    std::string program_path = machine.dos_program_path();
    std::vector<char*> dos_argv;
    dos_argv.push_back(program_path.data());
    for (int i = 1; i < argc; ++i) dos_argv.push_back(argv[i]);
    dos_argv.push_back(nullptr);
    try {
      status = entry(argc, dos_argv.data());
    } catch (const pc::ProcessExit& exit) {
      status = exit.code;
    }
    machine.present();
    // Every way out comes here: no key is left sounding on a port, and the
    // MIDI file is finished.
    if (midi.output) {
      if (const auto problem = midi.output->close(machine.now())) {
        std::fprintf(stderr, "kivoplay: %s\n", problem->c_str());
      }
    }
    if (audio) {
      audio->finish(machine.now());
      if (audio->late_events() > 0 || audio->dropouts() > 0) {
        std::fprintf(stderr, "kivoplay: sound at %d ms latency: %llu events late, %llu dropouts\n",
                     audio->latency_ms(), static_cast<unsigned long long>(audio->late_events()),
                     static_cast<unsigned long long>(audio->dropouts()));
      }
    }
  }
  if (trace) trace->flush();
  std::fflush(stdout);
  return write_failures.exit_status(status);
}

}  // namespace host
