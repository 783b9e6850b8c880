/*
 * Starts the player's own code on a virtual machine, loads one song into it and then lets callers
 * draw pages or play. The constructor does all the setting up in a fixed order: DOS name, font
 * folder, machine, program start, song load, page count. Song, page and device live in the
 * program's globals, not in the session, so one session at a time can be in use. Failures come out
 * as ConvertError, with Guarded turning the program's own exit into one.
 */
#include "player_session.h"

#include <cstring>
#include <system_error>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/page_render.h"
#include "display/song_screen.h"
#include "host/executable_path.h"
#include "host/files/folder_of.h"
#include "host/settings.h"
#include "pc/dos_names.h"
#include "pc/machine.h"
#include "pc/services/dos.h"
#include "shell/device_start.h"
#include "shell/machine_checks.h"
#include "shell/shell_reset.h"
#include "shell/startup.h"
#include "shell/title_screen.h"
#include "song/song_file.h"
#include "song/song_model.h"
#include "song/song_play.h"
#include "sound/note_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

namespace kv1tool {
namespace {

// Drives count from 1 for A:, as DosSetDrive takes them, but config.drives counts from 0: C: is
// drives[2] and D: is drives[3].
constexpr int kProgramDrive = 3;  // C:
constexpr int kSongDrive = 4;     // D:

// One buffer for the whole process. Each new session clears it, and Guarded quotes it when the
// program stops.
std::string CapturedOutput;

void CaptureOutput(std::string_view text) { CapturedOutput.append(text); }

// The song's name as the player's OPEN lists it.
std::string DosNameOf(const std::filesystem::path& song) {
  // Doubles as the first check that the song is there: with no entry of that host name it throws
  // before a folder or machine is made.
  const auto parent = host::FolderOf(song);
  for (const pc::DosDirEntry& entry : pc::ListDosDirectory(parent)) {
    if (entry.host_name == song.filename().string()) return entry.dos_name;
  }
  throw ConvertError(song.string() + ": no such file");
}

// Runs a step of the program, which ends the process the DOS way on a
// failure it cannot go on from.
template <typename Step>
void Guarded(const std::string& what, Step step) {
  // Only ProcessExit is translated. A ConvertError thrown inside a step passes through with its
  // own message, which the glyph and song checks in the constructor count on.
  try {
    step();
  } catch (const pc::ProcessExit&) {
    throw ConvertError(what + ": the player stopped (" + CapturedOutput + ")");
  }
}

}  // namespace

// Keeps pc/machine.h out of the header, which only declares this type; the session's destructor
// must therefore be defined here, where the type is complete.
struct PlayerSession::Machine {
  Machine(const pc::MachineConfig& config, const pc::MachineHost& host) : machine(config, host) {}
  pc::Machine machine;
};

std::filesystem::path FontFileBesideTool(const char* argv0) {
  const host::Environment env = host::ProcessEnvironment();
  // The setting wins with no look at the file; the session's constructor tests for it later.
  if (const auto named = env(host::SettingName(host::Setting::kFonts).c_str())) return *named;
  // Installed, the font lies in PREFIX/share/kivoplay, the tool in PREFIX/bin.
  const std::filesystem::path bin = host::ExecutablePath(argv0).parent_path();
  std::error_code ec;
  const std::filesystem::path installed = bin.parent_path() / "share" / "kivoplay" / "tessary.fon";
  // A font beside the tool goes before the installed one. With neither there, the path beside the
  // tool is returned, and the message about the missing font names that.
  if (!std::filesystem::exists(bin / "tessary.fon", ec) && std::filesystem::exists(installed, ec)) {
    return installed;
  }
  return bin / "tessary.fon";
}

PlayerSession::PlayerSession(const SessionOptions& options) {
  dos_name_ = DosNameOf(options.song);
  if (!std::filesystem::is_regular_file(options.fonts)) {
    throw ConvertError(options.fonts.string() + ": the player's font file is missing");
  }
  program_folder_ = std::make_unique<ProgramFolder>(options.fonts);
  const std::filesystem::path song = std::filesystem::absolute(options.song);

  // C: the player's own folder, D: the song's, read where it lies.
  pc::MachineConfig config;
  config.drives[kProgramDrive - 1] = program_folder_->path();
  config.drives[kSongDrive - 1] = song.parent_path();
  config.start_directory = program_folder_->path();
  config.program_path = program_folder_->path() / "KIVOPLAY.EXE";
  config.mpu401_present = options.mpu401;
  pc::MachineHost host;
  host.sound = options.sound;
  host.midi = options.midi;
  host.inputs = options.inputs;
  host.write_stdout = &CaptureOutput;
  CapturedOutput.clear();
  machine_ = std::make_unique<Machine>(config, host);

  // As the program's entry starts itself.
  Guarded("starting the player", [&] {
    ResetProgram();
    OutputDevice = static_cast<std::int16_t>(options.device);
    FillPitchTables();
    StartTimerAndSettings();
    // The pauses let the fast timer take over, as it has by the time a
    // person reaches PLAY; on the virtual clock they take no time.
    if (StartScreensAndDevice(DeviceChoice::kAsSelected) == 1) {
      throw ConvertError("the player cannot build its glyph images");
    }
    std::strcpy(SongPath, "NEWSONG.KV1");
    LyricsClear();
    // With D: current, SongLoad can be given the bare DOS name without a drive or folder.
    pc::DosSetDrive(kSongDrive);
  });
  Guarded(options.song.string(), [&] {
    if (SongLoad(dos_name_.c_str(), kSongLoadPlayMany) != 1) {
      throw ConvertError(options.song.string() + ": not a KV1 song (its first record is no head)");
    }
  });
  CurrentPage = 1;
  // Elements on pages outside 1 to PageLimit, such as the head on page 0, do not count. Pages 0, 1
  // and 3 give 3; a song with no element on a valid page keeps the initial 1.
  for (const SongElement* e = SongHead; e != nullptr; e = e->next) {
    if (e->page >= 1 && e->page <= PageLimit && e->page > last_page_) last_page_ = e->page;
  }
}

PlayerSession::~PlayerSession() {
  // The song and the glyph images are released while the machine still stands. The program folder,
  // a member, goes after this body, so the machine's C: outlasts the machine.
  SongClear();
  FreeGlyphImages();
  machine_.reset();
}

host::IndexedImage PlayerSession::page_screen(int page) {
  // The page is not checked against last_page(), and the program stays on it after the call.
  CurrentPage = static_cast<std::int16_t>(page);
  Guarded("drawing a page", [&] { ScreenShowPage(static_cast<std::int16_t>(page)); });
  machine_->machine.sync();
  return host::CaptureScreen(machine_->machine.vga());
}

pc::Cycles PlayerSession::play() {
  // Read before SongPlay because the clock moves on while the song plays; after the call, now()
  // less the returned value is the time playing took.
  const pc::Cycles start = machine_->machine.now();
  Guarded("playing", [] { SongPlay(); });
  return start;
}

pc::Cycles PlayerSession::now() const { return machine_->machine.now(); }

const std::string& PlayerSession::program_output() const { return CapturedOutput; }

}  // namespace kv1tool
