#include "host/run.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/command_line.h"
#include "host/input/signal_input.h"
#include "host/run_devices.h"
#include "host/run_sound.h"
#include "host/settings.h"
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

// DOS hands the program its own path in DOS form; a program that ends the
// DOS way gives its exit code.
int RunEntry(pc::Machine& machine, int argc, char** argv, ProgramEntry entry) {
  std::string program_path = machine.dos_program_path();
  std::vector<char*> dos_argv;
  dos_argv.push_back(program_path.data());
  for (int i = 1; i < argc; ++i) dos_argv.push_back(argv[i]);
  dos_argv.push_back(nullptr);
  try {
    return entry(argc, dos_argv.data());
  } catch (const pc::ProcessExit& exit) {
    return exit.code;
  }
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

  auto read = ReadSettings(ProcessEnvironment(), &SdlWindow::DisplayReachable);
  if (const auto* error = std::get_if<SettingsError>(&read)) return Refuse(error->message);
  const Settings& settings = std::get<Settings>(read);
  for (const std::string& warning : UnknownSettingWarnings(SettingNamesInEnvironment())) {
    std::fprintf(stderr, "kivoplay: warning: %s\n", warning.c_str());
  }

  try {
    RunDevices devices(settings, write_failures);
    RunSound sound = OpenRunSound({settings.audio, settings.audio_file, settings.midi},
                                  audio_output, write_failures);
    devices.plug_in(settings, std::move(sound), interrupt_key, write_failures);
    // Every setting is good, but nothing would ever end the title pauses or the main loop.
    if (!devices.can_type()) {
      return Refuse("no window and no key script (" + SettingName(Setting::kKeys) +
                    "): nothing can type; give a display (DISPLAY, or " +
                    SettingName(Setting::kVideo) + "=window) or a key script (" +
                    SettingName(Setting::kKeys) + "=PATH)");
    }
    const RunSound& plugged = devices.sound();

    int status = 0;
    {
      pc::Machine machine(MachineConfigOf(settings, plugged.midi, argv[0]), devices.machine_host());
      StartRunSound(plugged, machine.now());
      status = RunEntry(machine, argc, argv, entry);
      machine.present();
      // Every way out comes here.
      for (const std::string& line : FinishRunSound(plugged, machine.now())) {
        std::fprintf(stderr, "kivoplay: %s\n", line.c_str());
      }
    }
    devices.flush_trace();
    std::fflush(stdout);
    return write_failures.exit_status(status);
  } catch (const DevicesRefused& refused) {
    return Refuse(refused.message);
  } catch (const SoundRefused& refused) {
    return Refuse(refused.message());
  }
}

}  // namespace host
