#include "host/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>

#include "support/program_run.h"

namespace {

host::Environment EnvOf(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Settings, DefaultsFollowWhetherADisplayIsReachable) {
  const auto windowed =
      std::get<host::Settings>(host::ReadSettings(EnvOf({}), [] { return true; }));
  EXPECT_EQ(windowed.video, host::VideoKind::kWindow);
  EXPECT_EQ(windowed.clock, pc::ClockMode::kReal);
  EXPECT_EQ(windowed.audio, host::AudioKind::kSdl);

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
}

TEST(Settings, TheDisplayIsProbedOnlyWhenTheVideoIsNotSet) {
  int probes = 0;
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
  const auto s =
      std::get<host::Settings>(host::ReadSettings(EnvOf({{"KIVOPLAY_VIDEO", "headless"},
                                                         {"KIVOPLAY_CLOCK", "real"},
                                                         {"KIVOPLAY_AUDIO", "wav:/tmp/out.wav"},
                                                         {"KIVOPLAY_MACHINE", "vga-mono"},
                                                         {"KIVOPLAY_CPU", "8086"},
                                                         {"KIVOPLAY_DOS", "2.11"},
                                                         {"KIVOPLAY_FAR_HEAP", "65536"},
                                                         {"KIVOPLAY_DRIVE_D", "/tmp"}}),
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
  ASSERT_TRUE(s.drives[3]);
  EXPECT_EQ(*s.drives[3], "/tmp");
}

TEST(Settings, RefusesBadValuesWithOneLineNamingTheVariable) {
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
      {"KIVOPLAY_LPT1", "paper"},
      {"KIVOPLAY_MIDI", "alsa"},
      {"KIVOPLAY_KEYS", ""},
  };
  for (const auto& [name, value] : bad) {
    const auto result = host::ReadSettings(EnvOf({{name, value}}), [] { return false; });
    const auto* error = std::get_if<host::SettingsError>(&result);
    ASSERT_NE(error, nullptr) << name << "=" << value;
    EXPECT_NE(error->message.find(name), std::string::npos) << error->message;
    EXPECT_EQ(error->message.find('\n'), std::string::npos) << error->message;
  }
}

TEST(Settings, AKeyScriptMustBeAReadableRegularFile) {
  testing_support::TempDir dir;
  const auto script = dir.path() / "keys.txt";
  std::ofstream(script) << "key esc\n";
  const auto fifo = dir.path() / "keys.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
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
    EXPECT_EQ(error->message.rfind("KIVOPLAY_KEYS='" + path.string() + "'", 0), 0u)
        << error->message;
    EXPECT_NE(error->message.find(why), std::string::npos) << error->message;
  }
  const auto good =
      host::ReadSettings(EnvOf({{"KIVOPLAY_KEYS", script.string()}}), [] { return false; });
  ASSERT_TRUE(std::holds_alternative<host::Settings>(good));
  EXPECT_EQ(std::get<host::Settings>(good).key_script, script);
}

TEST(Settings, UnknownNamesAreEachWarnedOfWithTheNearestSetting) {
  const std::pair<const char*, const char*> unknown[] = {
      {"KIVOPLAY_DRIVE_AA", "KIVOPLAY_DRIVE_A"}, {"KIVOPLAY_VIDOE", "KIVOPLAY_VIDEO"},
      {"KIVOPLAY_drive_d", "KIVOPLAY_DRIVE_D"},  {"KIVOPLAY_FARHEAP", "KIVOPLAY_FAR_HEAP"},
      {"KIVOPLAY_TRACES", "KIVOPLAY_TRACE"},     {"KIVOPLAY_COM3", "KIVOPLAY_COM1"},
  };
  for (const auto& [name, nearest] : unknown) {
    const auto warnings = host::UnknownSettingWarnings({name});
    ASSERT_EQ(warnings.size(), 1u) << name;
    EXPECT_EQ(warnings[0].rfind(std::string(name) + " ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(std::string("nearest is ") + nearest + ")"), std::string::npos)
        << warnings[0];
  }
  // A name far from all still gets a suggestion; settings and the names
  // the build and test scripts read get no warning.
  EXPECT_EQ(host::UnknownSettingWarnings({"KIVOPLAY_BOGUS"}).size(), 1u);
  EXPECT_TRUE(host::UnknownSettingWarnings({"KIVOPLAY_VIDEO", "KIVOPLAY_DRIVE_Z",
                                            "KIVOPLAY_BUILD_DIR", "KIVOPLAY_UPDATE_GOLDEN"})
                  .empty());
}

TEST(Settings, TheKnownNamesAreExactlyTheNamesRead) {
  std::set<std::string> asked;
  const host::Environment recording = [&asked](const char* name) -> std::optional<std::string> {
    asked.insert(name);
    return std::nullopt;
  };
  host::ReadSettings(recording, [] { return false; });
  const auto& known = host::KnownSettingNames();
  EXPECT_EQ(asked, std::set<std::string>(known.begin(), known.end()));
}

}  // namespace
