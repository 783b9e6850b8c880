#include "host/run.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "host/audio_output.h"
#include "host/audio_pacer.h"
#include "host/headless_video.h"
#include "host/key_script.h"
#include "host/png_io.h"
#include "host/sdl_window.h"
#include "host/settings.h"
#include "host/signal_input.h"
#include "host/trace_file.h"
#include "host/write_failures.h"
#include "pc/machine.h"
#include "shell/startup.h"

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

pc::MachineConfig MachineConfigOf(const Settings& s, const char* argv0) {
  pc::MachineConfig config;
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

int Run(int argc, char** argv) {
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
    window = SdlWindow::Open(error);
    if (!window) return Refuse("KIVOPLAY_VIDEO=window: no window could be opened: " + error);
  }

  std::unique_ptr<AudioOutput> audio;
  if (settings.audio == AudioKind::kFile) {
    try {
      audio = OpenAudioFile(settings.audio_file, write_failures);
    } catch (const std::exception& e) {
      return Refuse(std::string("KIVOPLAY_AUDIO: ") + e.what());
    }
  } else if (settings.audio == AudioKind::kSdl) {
    audio = OpenSdlAudio();
  }

  if (!window && !script) {
    std::fprintf(stderr,
                 "kivoplay: no window and no key script (KIVOPLAY_KEYS): nothing can type; "
                 "Ctrl-C ends it\n");
  }

  PngScreenshotWriter screenshots;
  std::optional<AudioPacer> audio_pacer;
  if (audio) audio_pacer.emplace(*audio);
  pc::MachineHost machine_host;
  machine_host.video = window ? static_cast<pc::VideoSink*>(window.get()) : &headless;
  machine_host.trace = trace.get();
  machine_host.sound = audio.get();
  machine_host.screenshots = &screenshots;
  if (window) machine_host.inputs.push_back(window.get());
  if (script) machine_host.inputs.push_back(script.get());
  machine_host.inputs.push_back(&interrupt_key);
  if (audio_pacer) machine_host.inputs.push_back(&*audio_pacer);

  int status = 0;
  {
    pc::Machine machine(MachineConfigOf(settings, argv[0]), machine_host);
    if (audio) audio->start(machine.now());
    // DOS hands the program its own path in DOS form.
    std::string program_path = machine.dos_program_path();
    std::vector<char*> dos_argv;
    dos_argv.push_back(program_path.data());
    for (int i = 1; i < argc; ++i) dos_argv.push_back(argv[i]);
    dos_argv.push_back(nullptr);
    try {
      status = KivoPlayMain(argc, dos_argv.data());
    } catch (const pc::ProcessExit& exit) {
      status = exit.code;
    }
    machine.present();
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
