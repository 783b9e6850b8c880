#include "host/run.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/command_line.h"
#include "host/executable_path.h"
#include "host/input/signal_input.h"
#include "host/program_home.h"
#include "host/run_devices.h"
#include "host/run_sound.h"
#include "host/settings.h"
#include "host/song_argument.h"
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

// Where the program's own files lie and the drives that show them, and the
// keys that open a song named on the command line.
struct Placement {
  DriveRoots drives{};
  int program_drive = 0;  // 0: beside the executable
  std::vector<ScriptCommand> opening_keys;
};

// Throws a refusal's line.
Placement PlaceProgram(const Settings& settings, const CommandLine& command, const char* argv0) {
  Placement place;
  place.drives = settings.drives;
  const std::filesystem::path exe = ExecutablePath(argv0);
  std::filesystem::path own_directory = exe.parent_path();
  if (const auto share = InstalledShareDirectory(exe)) {
    const auto folder = UserProgramDirectory(ProcessEnvironment());
    if (!folder) throw std::string("no home folder (HOME) to keep the program's own files in");
    if (auto error = FillUserProgramDirectory(*share, *folder)) throw *error;
    place.program_drive = FreeDrive(place.drives);
    if (place.program_drive == 0)
      throw std::string("no drive letter is free for the program's own folder");
    place.drives[place.program_drive - 1] = *folder;
    own_directory = *folder;
  }
  if (command.song) {
    const std::filesystem::path& song = *command.song;
    if (auto refused = RefusedSong(song)) throw *refused;
    const int drive = FreeDrive(place.drives);
    if (drive == 0) throw song.string() + ": no drive letter is free for its folder";
    auto keys = KeysToOpenSong(own_directory, drive, song);
    if (!keys) throw song.string() + ": OPEN would not list it (a hidden file)";
    place.drives[drive - 1] = std::filesystem::absolute(song).parent_path();
    place.opening_keys = std::move(*keys);
  }
  return place;
}

// DOS hands the program its own path in DOS form; a program that ends the
// DOS way gives its exit code.
int RunEntry(pc::Machine& machine, const CommandLine& command, ProgramEntry entry) {
  std::string program_path = machine.dos_program_path();
  std::vector<std::string> arguments = command.program_arguments;
  std::vector<char*> dos_argv;
  dos_argv.push_back(program_path.data());
  for (std::string& argument : arguments) dos_argv.push_back(argument.data());
  dos_argv.push_back(nullptr);
  try {
    return entry(static_cast<int>(dos_argv.size()) - 1, dos_argv.data());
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
  Settings settings = std::get<Settings>(read);
  for (const std::string& warning : UnknownSettingWarnings(SettingNamesInEnvironment())) {
    std::fprintf(stderr, "kivoplay: warning: %s\n", warning.c_str());
  }
  Placement place;
  try {
    place = PlaceProgram(settings, command, argv[0]);
  } catch (const std::string& refusal) {
    return Refuse(refusal);
  }
  settings.drives = place.drives;

  try {
    RunDevices devices(settings, write_failures, std::move(place.opening_keys));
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
    bool lost_sound = false;
    {
      pc::MachineConfig config = MachineConfigOf(settings, plugged.midi, argv[0]);
      config.program_drive = place.program_drive;
      pc::Machine machine(config, devices.machine_host());
      StartRunSound(plugged, machine.now());
      status = RunEntry(machine, command, entry);
      machine.present();
      // Every way out comes here.
      for (const std::string& line : FinishRunSound(plugged, machine.now())) {
        std::fprintf(stderr, "kivoplay: %s\n", line.c_str());
      }
      lost_sound = plugged.lost();
    }
    devices.flush_trace();
    std::fflush(stdout);
    status = write_failures.exit_status(status);
    return status == 0 && lost_sound ? WriteFailures::kExitStatus : status;
  } catch (const DevicesRefused& refused) {
    return Refuse(refused.message);
  } catch (const SoundRefused& refused) {
    return Refuse(refused.message());
  }
}

}  // namespace host
