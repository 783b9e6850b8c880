/*
 * Turns a compile-time table of environment variables into the rows that the rest of the host code
 * reads. A row is written compactly in kTable, with a stem and suffixes where one setting has
 * several variables; Expanded spells out the variable names and the label for --help, and
 * SettingRows does this once and keeps the result. The lookups index that result by the numeric
 * value of Setting, so the order of kTable has to follow the enum. The same order is the one in
 * which ReadSettings calls the readers, and static assertions hold the table to its rules while it
 * compiles.
 */
#include "host/setting_table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <tuple>

#include "host/setting_readers.h"

namespace host {
namespace {

constexpr std::string_view kPrefix = "KIVOPLAY_";
// A letter's place here is its variable's index in the drives row, A at 0 and Z at 25. The
// assertion below ties the count to the slots in Settings::drives, so that neither can grow alone.
constexpr std::string_view kDriveLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
static_assert(kDriveLetters.size() == std::tuple_size_v<decltype(Settings::drives)>);

// A row as written. Its variable is `name`, or `name` followed by each of
// `suffixes`; --help calls it `name` + `listed` when that is given, else by
// its variables.
struct WrittenRow {
  Setting setting;
  std::string_view name;
  // One character for each variable. With suffixes the bare name is only a stem: KIVOPLAY_COM with
  // "12" gives KIVOPLAY_COM1 and KIVOPLAY_COM2, and KIVOPLAY_COM itself is then no known variable.
  std::string_view suffixes = {};
  // Keeps a long row short in --help: the drives show as "KIVOPLAY_DRIVE_C ... _Z" instead of 26
  // names. It changes the label only, not which variables exist, so A and B are still among them.
  std::string_view listed = {};
  std::string_view values;
  // Words for the reader of --help; nothing here applies them. The 6.22 of the DOS row, for
  // example, stands as dos_major = 6 and dos_minor = 22 in Settings, so a changed default has to
  // be changed in both places.
  std::string_view default_value;
  std::string_view help;
  // Has to be set in a row read by the program, since ReadSettings calls it without testing for
  // null. Rows for the kv1 tool or the scripts leave it null and are skipped there.
  ReadSettingRow* read = nullptr;
  // A row that does not say otherwise belongs to the program, and therefore needs a reader.
  ReadBy read_by = ReadBy::kProgram;
};

// The order carries meaning twice: a row's index must equal its Setting value, and the readers run
// from top to bottom, so the video row has to stay ahead of the clock and audio rows whose
// defaults depend on it. A new setting goes to the same place in the enum and here.
constexpr WrittenRow kTable[] = {
    {.setting = Setting::kVideo,
     .name = "KIVOPLAY_VIDEO",
     .values = "window, headless",
     .default_value = "window when a display is reachable",
     .help = "The screen in a window, or drawn in memory only; headless when no display answers.",
     .read = ReadVideo},
    {.setting = Setting::kClock,
     .name = "KIVOPLAY_CLOCK",
     .values = "real, virtual",
     .default_value = "real in a window, virtual headless",
     .help = "The virtual clock jumps ahead whenever the program waits: runs are the same each "
             "time, and fast.",
     .read = ReadClock},
    {.setting = Setting::kKeys,
     .name = "KIVOPLAY_KEYS",
     .values = "path of a key script, typed as by a person",
     .default_value = "none",
     .help = "Keys typed into the program, as Key scripts below tells.",
     .read = ReadKeys},
    {.setting = Setting::kAudio,
     .name = "KIVOPLAY_AUDIO",
     .values = "sdl, none, wav:PATH (.wav or .flac)",
     .default_value = "sdl in a window, none headless",
     .help = "Where the sound goes: the sound card, nowhere, or a file, FLAC when the name ends "
             "in .flac.",
     .read = ReadAudio},
    {.setting = Setting::kTrace,
     .name = "KIVOPLAY_TRACE",
     .values = "path of a log of device events",
     .default_value = "none",
     .help = "One line for each device event, at its emulated time, as The trace below tells.",
     .read = ReadTrace},
    {.setting = Setting::kMidi,
     .name = "KIVOPLAY_MIDI",
     .values = "synth[:SOUNDFONT], alsa:CLIENT:PORT, smf:PATH (a Standard MIDI File), none",
     .default_value = "synth",
     .help = "Where the bytes of the MIDI devices go; none leaves the MPU-401 out.",
     .read = ReadMidi},
    {.setting = Setting::kComPorts,
     .name = "KIVOPLAY_COM",
     .suffixes = "12",
     .values = "none, tty:/dev/..., midiator",
     .default_value = "none",
     .help = "What is plugged into the serial ports: nothing, a real port at a baud rate "
             "(tty:/dev/...[@BAUD]), or a simulated MIDIATOR (midiator[:EVENTS_PER_PROBE]).",
     .read = ReadComPorts},
    {.setting = Setting::kLpt1,
     .name = "KIVOPLAY_LPT1",
     .values = "none, escp:PATH, pdf:PATH, lp[:QUEUE]",
     .default_value = "none",
     .help = "The printer port: nothing, the raw ESC/P stream to a file or device, or the "
             "virtual printer's sheets to a PDF or a CUPS queue.",
     .read = ReadLpt1},
    {.setting = Setting::kPaper,
     .name = "KIVOPLAY_PAPER",
     .values = "letter, a4 (the virtual printer)",
     .default_value = "letter",
     .help = "The size of the sheets the virtual printer makes.",
     .read = ReadPaper},
    {.setting = Setting::kPinPitch,
     .name = "KIVOPLAY_PIN_PITCH",
     .values = "band, 72 (the virtual printer)",
     .default_value = "band",
     .help = "How far apart the eight pins of the head are: a band then fills the paper's "
             "advance, or a real head's 1/72 inch.",
     .read = ReadPinPitch},
    {.setting = Setting::kScale,
     .name = "KIVOPLAY_SCALE",
     .values = "integer, fit (fills the window keeping 4:3)",
     .default_value = "integer",
     .help = "The screen in the window: whole multiples of its pixels, or as large as fits at 4:3.",
     .read = ReadScale},
    {.setting = Setting::kDrives,
     .name = "KIVOPLAY_DRIVE_",
     .suffixes = kDriveLetters,
     .listed = "C ... _Z",
     .values = "host directory of that drive",
     .default_value = "C: is /",
     .help = "A host directory as a DOS drive, its names shown in their 8.3 form.",
     .read = ReadDrives},
    {.setting = Setting::kMachine,
     .name = "KIVOPLAY_MACHINE",
     .values = "vga, vga-mono, mcga, ega, cga, hercules, mda",
     .default_value = "vga",
     .help = "The video adapter; vga-mono is a VGA whose best mode is 17.",
     .read = ReadMachine},
    {.setting = Setting::kCpu,
     .name = "KIVOPLAY_CPU",
     .values = "8086, 286, 386",
     .default_value = "386",
     .help = "The processor the program finds.",
     .read = ReadCpu},
    {.setting = Setting::kDos,
     .name = "KIVOPLAY_DOS",
     .values = "a DOS version such as 2.11",
     .default_value = "6.22",
     .help = "The DOS version the program is told.",
     .read = ReadDos},
    {.setting = Setting::kFarHeap,
     .name = "KIVOPLAY_FAR_HEAP",
     .values = "bytes the far heap may hand out",
     .default_value = "no limit",
     .help = "Less memory for the program, to see it run short.",
     .read = ReadFarHeap},
    {.setting = Setting::kFonts,
     .name = "KIVOPLAY_FONTS",
     .values = "path of the player's font file",
     .default_value = "tessary.fon beside kv1",
     .help = "The font file kv1 hands the player.",
     .read_by = ReadBy::kKv1Tool},
    {.setting = Setting::kBuildDir,
     .name = "KIVOPLAY_BUILD_DIR",
     .values = "a directory",
     .default_value = "build",
     .help = "Where scripts/test.sh builds.",
     .read_by = ReadBy::kScripts},
    {.setting = Setting::kCmakeFlags,
     .name = "KIVOPLAY_CMAKE_FLAGS",
     .values = "CMake options",
     .default_value = "none",
     .help = "More configuration for scripts/test.sh; a later -D wins.",
     .read_by = ReadBy::kScripts},
    {.setting = Setting::kUpdateGolden,
     .name = "KIVOPLAY_UPDATE_GOLDEN",
     .values = "any value",
     .default_value = "not set",
     .help = "The tests write the screens they take over the references in tests/golden/.",
     .read_by = ReadBy::kScripts},
    {.setting = Setting::kFuzzSeconds,
     .name = "KIVOPLAY_FUZZ_SECONDS",
     .values = "seconds",
     .default_value = "60",
     .help = "How long scripts/fuzz.sh runs each fuzz target.",
     .read_by = ReadBy::kScripts},
};

// The search of the environment for misspelt settings looks only at names with this prefix, so a
// row named otherwise would fall outside that check.
static_assert(std::ranges::all_of(kTable, [](const WrittenRow& row) {
  return row.name.starts_with(kPrefix);
}));
// A row is found by its setting's place.
static_assert([] {
  // SettingRowOf uses the enum value as an index without comparing the row's own setting. Two rows
  // swapped here would hand out the wrong names and readers, so the swap stops the build instead.
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    if (kTable[i].setting != static_cast<Setting>(i)) return false;
  }
  return true;
}());

// Makes the row used at run time. The variable names and the term are built as owned strings,
// while the other texts remain views of the literals in kTable, which last as long as the program.
SettingRow Expanded(const WrittenRow& written) {
  SettingRow row{.setting = written.setting,
                 .read_by = written.read_by,
                 .name = written.name,
                 .variables = {},
                 .term = {},
                 .values = written.values,
                 .default_value = written.default_value,
                 .help = written.help,
                 .read = written.read};
  // A row without suffixes gets its name as its single variable, at index 0; the loop below then
  // has nothing to add.
  if (written.suffixes.empty()) row.variables.emplace_back(written.name);
  for (const char suffix : written.suffixes)
    row.variables.push_back(std::string(written.name) + suffix);
  if (!written.listed.empty()) {
    row.term = std::string(written.name) + std::string(written.listed);
  } else {
    // Without a listed form the variables are joined by commas: the serial row becomes
    // "KIVOPLAY_COM1, KIVOPLAY_COM2", and a row with one variable is called by just that name.
    for (const std::string& variable : row.variables) {
      if (!row.term.empty()) row.term += ", ";
      row.term += variable;
    }
  }
  return row;
}

}  // namespace

// The rows are built at the first call and not changed afterwards, so references and views into
// them, such as the terms that ProgramUsage keeps, stay valid between calls.
const std::vector<SettingRow>& SettingRows() {
  static const std::vector<SettingRow> rows = [] {
    std::vector<SettingRow> all;
    for (const WrittenRow& written : kTable) all.push_back(Expanded(written));
    return all;
  }();
  return rows;
}

// Relies on the order asserted above. The checked at() throws std::out_of_range for a Setting
// value that has no row.
const SettingRow& SettingRowOf(Setting setting) {
  return SettingRows().at(static_cast<std::size_t>(setting));
}

// The second argument counts the variables within the row from 0: for Setting::kDrives, 2 gives
// KIVOPLAY_DRIVE_C. A row without suffixes accepts only 0, and a larger index throws.
const std::string& SettingName(Setting setting, std::size_t variable) {
  return SettingRowOf(setting).variables.at(variable);
}

std::string_view SettingPrefix() { return kPrefix; }

}  // namespace host
