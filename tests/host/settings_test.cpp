/*
 * Runs host::ReadSettings on made-up environments and checks the variant it returns: either a full
 * Settings or a SettingsError. EnvOf turns a map into the lookup function that ReadSettings takes,
 * and the second argument replaces the probe for a display, so neither the real environment nor a
 * real screen matters. Tables of good and bad values go through the same call. The last tests
 * check the warnings for unknown names and compare the list of known names with the names really
 * asked for.
 */
#include "host/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "support/program_run.h"

namespace {

// The map is captured by copy, since the returned function outlives the parameter. A missing name
// gives nullopt, which is not the same as a variable set to the empty string.
host::Environment EnvOf(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Settings, DefaultsFollowWhetherADisplayIsReachable) {
  // std::get throws if ReadSettings returned an error, which fails the test at this point.
  const auto windowed =
      std::get<host::Settings>(host::ReadSettings(EnvOf({}), [] { return true; }));
  EXPECT_EQ(windowed.video, host::VideoKind::kWindow);
  EXPECT_EQ(windowed.clock, pc::ClockMode::kReal);
  EXPECT_EQ(windowed.audio, host::AudioKind::kSdl);

  // The same empty environment, with only the probe's answer changed. Not just the video follows
  // it: the clock becomes virtual and the audio none.
  const auto headless =
      std::get<host::Settings>(host::ReadSettings(EnvOf({}), [] { return false; }));
  EXPECT_EQ(headless.video, host::VideoKind::kHeadless);
  EXPECT_EQ(headless.clock, pc::ClockMode::kVirtual);
  EXPECT_EQ(headless.audio, host::AudioKind::kNone);
  EXPECT_EQ(headless.machine, pc::MachineKind::kVga);
  EXPECT_EQ(headless.cpu, pc::CpuKind::k386);
  EXPECT_EQ(headless.dos_major, 6);
  EXPECT_EQ(headless.dos_minor, 22);
  EXPECT_FALSE(headless.far_heap_bytes);
  EXPECT_EQ(headless.scale, host::WindowScale::kInteger);
  EXPECT_EQ(headless.virtual_printer.paper, peripherals::PaperSize::kLetter);
  EXPECT_EQ(headless.virtual_printer.pin_pitch, peripherals::PinPitch::kBand);
}

TEST(Settings, TheDisplayIsProbedOnlyWhenTheVideoIsNotSet) {
  int probes = 0;
  // Counts its calls. An explicit video setting must keep the probe from running, and without one
  // it runs once, though the clock and audio defaults depend on the answer too.
  const auto probe = [&probes] {
    ++probes;
    return true;
  };
  host::ReadSettings(EnvOf({{"KIVOPLAY_VIDEO", "headless"}}), probe);
  EXPECT_EQ(probes, 0);
  host::ReadSettings(EnvOf({}), probe);
  EXPECT_EQ(probes, 1);
}

TEST(Settings, ReadsGoodValues) {
  // The values differ from the defaults wherever that can be told. The probe says a display is
  // reachable, so headless can come only from the variable. KIVOPLAY_DRIVE_D names /tmp because a
  // drive's directory has to exist.
  const auto s =
      std::get<host::Settings>(host::ReadSettings(EnvOf({{"KIVOPLAY_VIDEO", "headless"},
                                                         {"KIVOPLAY_CLOCK", "real"},
                                                         {"KIVOPLAY_AUDIO", "wav:/tmp/out.wav"},
                                                         {"KIVOPLAY_MACHINE", "vga-mono"},
                                                         {"KIVOPLAY_CPU", "8086"},
                                                         {"KIVOPLAY_DOS", "2.11"},
                                                         {"KIVOPLAY_FAR_HEAP", "65536"},
                                                         {"KIVOPLAY_DRIVE_D", "/tmp"},
                                                         {"KIVOPLAY_SCALE", "fit"},
                                                         {"KIVOPLAY_PAPER", "a4"},
                                                         {"KIVOPLAY_PIN_PITCH", "72"}}),
                                                  [] { return true; }));
  EXPECT_EQ(s.video, host::VideoKind::kHeadless);
  EXPECT_EQ(s.clock, pc::ClockMode::kReal);
  EXPECT_EQ(s.audio, host::AudioKind::kFile);
  EXPECT_EQ(s.audio_file, "/tmp/out.wav");
  EXPECT_EQ(s.machine, pc::MachineKind::kVgaMono);
  EXPECT_EQ(s.cpu, pc::CpuKind::k8086);
  EXPECT_EQ(s.dos_major, 2);
  EXPECT_EQ(s.dos_minor, 11);
  EXPECT_EQ(s.far_heap_bytes, 65536u);
  // Drives are indexed from A, so D is 3. The entry is checked before it is dereferenced.
  ASSERT_TRUE(s.drives[3]);
  EXPECT_EQ(*s.drives[3], "/tmp");
  EXPECT_EQ(s.scale, host::WindowScale::kFit);
  EXPECT_EQ(s.virtual_printer.paper, peripherals::PaperSize::kA4);
  EXPECT_EQ(s.virtual_printer.pin_pitch, peripherals::PinPitch::kInch72);
}

TEST(Settings, ReadsEachMidiDestination) {
  // One value and the parts expected from it. Parts that the chosen kind doesn't use must stay
  // empty, so a path stored in the wrong field is caught.
  struct Row {
    const char* value;  // null: not set
    host::MidiKind kind;
    const char* soundfont;
    const char* client;
    const char* port;
    const char* smf;
  };
  const Row rows[] = {
      {nullptr, host::MidiKind::kSynth, "", "", "", ""},
      {"synth", host::MidiKind::kSynth, "", "", "", ""},
      {"synth:/opt/sf/piano.sf2", host::MidiKind::kSynth, "/opt/sf/piano.sf2", "", "", ""},
      {"alsa:14:0", host::MidiKind::kAlsa, "", "14", "0", ""},
      {"alsa:USB Keyboard:USB Keyboard MIDI 1", host::MidiKind::kAlsa, "", "USB Keyboard",
       "USB Keyboard MIDI 1", ""},
      // The port follows the last colon; a client name may hold one.
      {"alsa:Synth: A:1", host::MidiKind::kAlsa, "", "Synth: A", "1", ""},
      {"smf:out/song.mid", host::MidiKind::kSmf, "", "", "", "out/song.mid"},
      {"none", host::MidiKind::kNone, "", "", "", ""},
  };
  for (const Row& row : rows) {
    std::map<std::string, std::string> env;
    // A null value leaves the variable out altogether, which must give the same result as a plain
    // "synth".
    if (row.value != nullptr) env["KIVOPLAY_MIDI"] = row.value;
    const std::string name = row.value != nullptr ? row.value : "(not set)";
    const auto read = host::ReadSettings(EnvOf(env), [] { return false; });
    // get_if lets a refused value fail with its name in the message, where std::get would throw.
    // The pointer reaches into read, so read has to outlive it.
    const auto* s = std::get_if<host::Settings>(&read);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->midi.kind, row.kind) << name;
    EXPECT_EQ(s->midi.soundfont, row.soundfont) << name;
    EXPECT_EQ(s->midi.alsa_client, row.client) << name;
    EXPECT_EQ(s->midi.alsa_port, row.port) << name;
    EXPECT_EQ(s->midi.smf_file, row.smf) << name;
  }
}

TEST(Settings, ReadsWhatIsPluggedIntoEachComPort) {
  struct Case {
    const char* value;
    host::SerialKind kind;
    std::uint32_t events_per_probe;
    const char* tty;
    std::uint32_t baud;
  };
  // Fields that the value doesn't mention keep their defaults, 850 events per probe and 38400
  // baud. An explicit 0 is taken as a number and must not fall back to 850. The speed follows the
  // @, so "/dev/null@9600" splits into the path and 9600.
  const Case cases[] = {
      {"none", host::SerialKind::kNone, 850, "", 38400},
      {"midiator", host::SerialKind::kMidiator, 850, "", 38400},
      {"midiator:391", host::SerialKind::kMidiator, 391, "", 38400},
      {"midiator:0", host::SerialKind::kMidiator, 0, "", 38400},
      {"tty:/dev/null", host::SerialKind::kTty, 850, "/dev/null", 38400},
      {"tty:/dev/null@9600", host::SerialKind::kTty, 850, "/dev/null", 9600},
  };
  for (const Case& c : cases) {
    // Both ports run through the same values, with just one of them set at a time.
    for (const char* name : {"KIVOPLAY_COM1", "KIVOPLAY_COM2"}) {
      SCOPED_TRACE(std::string(name) + "=" + c.value);
      const auto s = std::get<host::Settings>(
          host::ReadSettings(EnvOf({{name, c.value}}), [] { return false; }));
      // The names are compared as strings, because comparing the pointers would depend on where
      // the literals are stored.
      const host::SerialSetting& port = std::string(name) == "KIVOPLAY_COM1" ? s.com1 : s.com2;
      const host::SerialSetting& other = std::string(name) == "KIVOPLAY_COM1" ? s.com2 : s.com1;
      EXPECT_EQ(port.kind, c.kind);
      EXPECT_EQ(port.events_per_probe, c.events_per_probe);
      EXPECT_EQ(port.tty, c.tty);
      EXPECT_EQ(port.baud, c.baud);
      // The port that was not set stays empty, so a value written to the wrong port shows up.
      EXPECT_EQ(other.kind, host::SerialKind::kNone);
    }
  }
}

TEST(Settings, RefusesBadValuesWithOneLineNamingTheVariable) {
  // Many of these are near misses of accepted values: "A4" against "a4", "midiators" against
  // "midiator", "lp:" against "lp". Others are well formed but can't be used: 31250 is a number
  // but no accepted speed, 100001 is too many events, and /tmp is a directory where a file is
  // needed. An empty KIVOPLAY_KEYS or KIVOPLAY_PIN_PITCH is refused too, rather than treated as
  // not set.
  const std::pair<const char*, const char*> bad[] = {
      {"KIVOPLAY_VIDEO", "tv"},
      {"KIVOPLAY_CLOCK", "fast"},
      {"KIVOPLAY_AUDIO", "mp3"},
      {"KIVOPLAY_AUDIO", "wav:"},
      {"KIVOPLAY_MACHINE", "vga2"},
      {"KIVOPLAY_CPU", "486"},
      {"KIVOPLAY_DOS", "six"},
      {"KIVOPLAY_DOS", "6.x"},
      {"KIVOPLAY_FAR_HEAP", "-1"},
      {"KIVOPLAY_FAR_HEAP", "64k"},
      {"KIVOPLAY_DRIVE_C", "/no/such/dir"},
      {"KIVOPLAY_COM1", "serial"},
      {"KIVOPLAY_COM1", "midiator:"},
      {"KIVOPLAY_COM1", "midiator:many"},
      {"KIVOPLAY_COM2", "midiator:-1"},
      {"KIVOPLAY_COM2", "midiator:100001"},
      {"KIVOPLAY_COM1", "midiators"},
      {"KIVOPLAY_COM1", "tty:"},
      {"KIVOPLAY_COM1", "tty:dev/ttyS0"},
      {"KIVOPLAY_COM1", "tty:/dev/null@"},
      {"KIVOPLAY_COM1", "tty:/dev/null@31250"},
      {"KIVOPLAY_COM2", "tty:/dev/null@fast"},
      {"KIVOPLAY_COM2", "tty:/no/such/tty"},
      {"KIVOPLAY_LPT1", "paper"},
      {"KIVOPLAY_LPT1", "escp:"},
      {"KIVOPLAY_LPT1", "pdf:"},
      {"KIVOPLAY_LPT1", "lp:"},
      {"KIVOPLAY_LPT1", "lpt"},
      {"KIVOPLAY_LPT1", "lp:two words"},
      {"KIVOPLAY_LPT1", "lp:a/b"},
      {"KIVOPLAY_LPT1", "escp:/no/such/dir/out.prn"},
      {"KIVOPLAY_LPT1", "pdf:/no/such/dir/out.pdf"},
      {"KIVOPLAY_LPT1", "escp:/tmp"},
      {"KIVOPLAY_LPT1", "pdf:/proc/self/out.pdf"},
      {"KIVOPLAY_MIDI", "alsa"},
      {"KIVOPLAY_MIDI", "alsa:14"},
      {"KIVOPLAY_MIDI", "alsa::0"},
      {"KIVOPLAY_MIDI", "alsa:14:"},
      {"KIVOPLAY_MIDI", "synth:"},
      {"KIVOPLAY_MIDI", "smf:"},
      {"KIVOPLAY_MIDI", "fluidsynth"},
      {"KIVOPLAY_KEYS", ""},
      {"KIVOPLAY_SCALE", "stretch"},
      {"KIVOPLAY_SCALE", "2"},
      {"KIVOPLAY_PAPER", "legal"},
      {"KIVOPLAY_PAPER", "A4"},
      {"KIVOPLAY_PIN_PITCH", "1/72"},
      {"KIVOPLAY_PIN_PITCH", ""},
  };
  for (const auto& [name, value] : bad) {
    // One variable is set at a time, so the error can only be about that one.
    const auto result = host::ReadSettings(EnvOf({{name, value}}), [] { return false; });
    const auto* error = std::get_if<host::SettingsError>(&result);
    ASSERT_NE(error, nullptr) << name << "=" << value;
    EXPECT_NE(error->message.find(name), std::string::npos) << error->message;
    // The message holds no line break at all, not even at the end, so whoever prints it has to add
    // one.
    EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
  }
}

TEST(Settings, ReadsEveryPrinterDestination) {
  struct Case {
    const char* value;
    host::PrinterKind kind;
    const char* path;
    const char* queue;
  };
  // Devices such as /dev/null and relative paths are accepted as they stand. Plain "lp" leaves the
  // queue empty, while "lp:" with nothing after it is among the refused values above.
  const Case cases[] = {
      {"none", host::PrinterKind::kNone, "", ""},
      {"escp:/tmp/kivoplay-out.prn", host::PrinterKind::kEscp, "/tmp/kivoplay-out.prn", ""},
      {"escp:/dev/null", host::PrinterKind::kEscp, "/dev/null", ""},
      {"escp:relative.prn", host::PrinterKind::kEscp, "relative.prn", ""},
      {"pdf:/tmp/score.pdf", host::PrinterKind::kPdf, "/tmp/score.pdf", ""},
      {"lp", host::PrinterKind::kCups, "", ""},
      {"lp:Office_Laser-2", host::PrinterKind::kCups, "", "Office_Laser-2"},
  };
  for (const Case& c : cases) {
    const auto result =
        host::ReadSettings(EnvOf({{"KIVOPLAY_LPT1", c.value}}), [] { return false; });
    const auto* s = std::get_if<host::Settings>(&result);
    // The text after << is evaluated only when the assertion fails. That matters here, since
    // std::get for the error would throw on a good result.
    ASSERT_NE(s, nullptr) << c.value << ": " << std::get<host::SettingsError>(result).message;
    EXPECT_EQ(s->lpt1.kind, c.kind) << c.value;
    EXPECT_EQ(s->lpt1.path, c.path) << c.value;
    EXPECT_EQ(s->lpt1.queue, c.queue) << c.value;
  }
  const auto unset = std::get<host::Settings>(host::ReadSettings(EnvOf({}), [] { return false; }));
  EXPECT_EQ(unset.lpt1.kind, host::PrinterKind::kNone);
}

TEST(Settings, AKeyScriptMustBeAReadableRegularFile) {
  testing_support::TempDir dir;
  const auto script = dir.path() / "keys.txt";
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // it is read.
  std::ofstream(script) << "key esc\n";
  const auto fifo = dir.path() / "keys.fifo";
  // A plain open of a FIFO for reading waits for a writer, and here there is none. Code that
  // opened the path before looking at its type would hang on this case.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Four ways a path can fail to be a readable script, each with its own reason in the message.
  // The FIFO and /dev/null exist and may well be readable, but neither is a regular file.
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {dir.path(), "a directory"},
      {dir.path() / "missing.txt", "no such file"},
      {fifo, "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& [path, why] : cases) {
    const auto result =
        host::ReadSettings(EnvOf({{"KIVOPLAY_KEYS", path.string()}}), [] { return false; });
    const auto* error = std::get_if<host::SettingsError>(&result);
    ASSERT_NE(error, nullptr) << path;
    // rfind with position 0 looks only at the start of the message, so this checks that it begins
    // with the variable and the path in quotes.
    EXPECT_EQ(error->message.rfind("KIVOPLAY_KEYS='" + path.string() + "'", 0), 0u)
        << error->message;
    EXPECT_NE(error->message.find(why), std::string::npos) << error->message;
  }
  const auto good =
      host::ReadSettings(EnvOf({{"KIVOPLAY_KEYS", script.string()}}), [] { return false; });
  ASSERT_TRUE(std::holds_alternative<host::Settings>(good));
  // A good script is stored as the path given; this test doesn't look at the script's contents.
  EXPECT_EQ(std::get<host::Settings>(good).key_script, script);
}

TEST(Settings, UnknownNamesAreEachWarnedOfWithTheNearestSetting) {
  // The slips are of different kinds: a letter too many, two swapped, lower case, a missing
  // underscore. KIVOPLAY_COM3 is one letter away from both KIVOPLAY_COM1 and KIVOPLAY_COM2, and
  // the first of them is expected.
  const std::pair<const char*, const char*> unknown[] = {
      {"KIVOPLAY_DRIVE_AA", "KIVOPLAY_DRIVE_A"}, {"KIVOPLAY_VIDOE", "KIVOPLAY_VIDEO"},
      {"KIVOPLAY_drive_d", "KIVOPLAY_DRIVE_D"},  {"KIVOPLAY_FARHEAP", "KIVOPLAY_FAR_HEAP"},
      {"KIVOPLAY_TRACES", "KIVOPLAY_TRACE"},     {"KIVOPLAY_COM3", "KIVOPLAY_COM1"},
  };
  for (const auto& [name, nearest] : unknown) {
    const auto warnings = host::UnknownSettingWarnings({name});
    ASSERT_EQ(warnings.size(), 1u) << name;
    // The space after the name keeps a longer name from passing.
    EXPECT_EQ(warnings[0].rfind(std::string(name) + " ", 0), 0u) << warnings[0];
    // The closing bracket is part of the search, so a suggestion that merely starts with the
    // expected name doesn't match.
    EXPECT_NE(warnings[0].find(std::string("nearest is ") + nearest + ")"), std::string::npos)
        << warnings[0];
  }
  // A name far from all still gets a suggestion; settings and the names
  // the build and test scripts read get no warning.
  EXPECT_EQ(host::UnknownSettingWarnings({"KIVOPLAY_BOGUS"}).size(), 1u);
  // KIVOPLAY_DRIVE_Z stands for the drive letters at the far end; the last two names belong to the
  // scripts.
  EXPECT_TRUE(host::UnknownSettingWarnings({"KIVOPLAY_VIDEO", "KIVOPLAY_DRIVE_Z",
                                            "KIVOPLAY_BUILD_DIR", "KIVOPLAY_UPDATE_GOLDEN"})
                  .empty());
}

TEST(Settings, TheVariablesOfKv1AndTheScriptsAreNeitherWarnedOfNorSuggested) {
  const auto& known = host::KnownSettingNames();
  for (const std::string name : {"KIVOPLAY_FONTS", "KIVOPLAY_BUILD_DIR", "KIVOPLAY_CMAKE_FLAGS",
                                 "KIVOPLAY_UPDATE_GOLDEN", "KIVOPLAY_FUZZ_SECONDS"}) {
    EXPECT_TRUE(host::UnknownSettingWarnings({name}).empty()) << name;
    // Nearest to that name, but the program suggests its own settings only.
    const auto warnings = host::UnknownSettingWarnings({name.substr(0, name.size() - 1)});
    ASSERT_EQ(warnings.size(), 1u) << name;
    // 11 is the length of "nearest is ", so start is the first letter of the suggestion, which
    // runs up to the closing bracket.
    const auto start = warnings[0].find("nearest is ") + 11;
    const std::string nearest = warnings[0].substr(start, warnings[0].find(')') - start);
    EXPECT_NE(std::find(known.begin(), known.end(), nearest), known.end()) << warnings[0];
  }
}

TEST(Settings, TheKnownNamesAreExactlyTheNamesRead) {
  std::set<std::string> asked;
  // Records each name it is asked for and answers that nothing is set, so ReadSettings has no
  // value to refuse and stop at.
  const host::Environment recording = [&asked](const char* name) -> std::optional<std::string> {
    asked.insert(name);
    return std::nullopt;
  };
  host::ReadSettings(recording, [] { return false; });
  const auto& known = host::KnownSettingNames();
  // Comparing sets ignores order and repeated questions, but catches both a name that is read
  // without being listed and one that is listed without being read.
  EXPECT_EQ(asked, std::set<std::string>(known.begin(), known.end()));
}

}  // namespace
