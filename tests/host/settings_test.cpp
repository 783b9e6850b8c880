#include "host/settings.h"

#include <gtest/gtest.h>

#include <map>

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

TEST(Settings, ReadsWhatIsPluggedIntoEachComPort) {
  struct Case {
    const char* value;
    host::SerialKind kind;
    std::uint32_t events_per_probe;
    const char* tty;
    std::uint32_t baud;
  };
  const Case cases[] = {
      {"none", host::SerialKind::kNone, 850, "", 38400},
      {"midiator", host::SerialKind::kMidiator, 850, "", 38400},
      {"midiator:391", host::SerialKind::kMidiator, 391, "", 38400},
      {"midiator:0", host::SerialKind::kMidiator, 0, "", 38400},
      {"tty:/dev/null", host::SerialKind::kTty, 850, "/dev/null", 38400},
      {"tty:/dev/null@9600", host::SerialKind::kTty, 850, "/dev/null", 9600},
  };
  for (const Case& c : cases) {
    for (const char* name : {"KIVOPLAY_COM1", "KIVOPLAY_COM2"}) {
      SCOPED_TRACE(std::string(name) + "=" + c.value);
      const auto s = std::get<host::Settings>(
          host::ReadSettings(EnvOf({{name, c.value}}), [] { return false; }));
      const host::SerialSetting& port = std::string(name) == "KIVOPLAY_COM1" ? s.com1 : s.com2;
      const host::SerialSetting& other = std::string(name) == "KIVOPLAY_COM1" ? s.com2 : s.com1;
      EXPECT_EQ(port.kind, c.kind);
      EXPECT_EQ(port.events_per_probe, c.events_per_probe);
      EXPECT_EQ(port.tty, c.tty);
      EXPECT_EQ(port.baud, c.baud);
      EXPECT_EQ(other.kind, host::SerialKind::kNone);
    }
  }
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

}  // namespace
