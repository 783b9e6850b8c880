#pragma once
// The program installed in a directory of the test's own with its own
// sounder.txt and songs, run headless from key scripts with the trace on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "kv1/writer.h"
#include "support/program_run.h"
#include "support/trace_capture.h"

namespace testing_support {

// Both start pauses ended by a key each.
inline constexpr const char* kPastStartPauses = "key space\nwait 2\nkey space\nwait 1\n";
// FEATURES > OPEN, and the first song of the program's directory.
inline constexpr const char* kOpenFirstSong = "key alt-f enter enter\nwait 1\n";
inline constexpr const char* kPlay = "key alt-f down down enter\n";
inline constexpr const char* kConfigure = "key alt-f down down down down enter\n";
inline constexpr pc::Cycles kTickCycles = 4096;

// Notes and rests of one staff, page 1.
inline kv1::Record StaffElement(int x, int glyph, int pitch, int ticks) {
  kv1::Record r = kv1::RecordAt(1, 1, x, 60, glyph);
  r.pitch = static_cast<std::int16_t>(pitch);
  r.ticks = static_cast<std::int16_t>(ticks);
  return r;
}
inline kv1::Record QuarterNote(int x, int pitch, int ticks) {
  return StaffElement(x, 53, pitch, ticks);
}
inline kv1::Record QuarterRest(int x, int ticks) { return StaffElement(x, 73, 0, ticks); }

// Three notes of 10 ticks, pitches 38, 40 and 0: the fewest a song may have
// to pass the check PLAY makes.
inline kv1::Song ThreeNoteSong() {
  kv1::Song song;
  song.records = {QuarterNote(100, 38, 10), QuarterNote(130, 40, 10), QuarterNote(160, 0, 10)};
  return song;
}

class InstalledProgramTest : public ::testing::Test {
 protected:
  InstalledProgramTest() {
    std::filesystem::create_directories(out());
    // Written by the program even when it runs as an unprivileged user.
    std::filesystem::permissions(out(), std::filesystem::perms::all);
  }

  // sounder.txt holds the text given; none when it is empty.
  void install(const std::optional<std::string>& sounder,
               const std::map<std::string, kv1::Song>& songs = {}) {
    binary_ = InstallProgramCopy(prog());
    if (sounder) std::ofstream(prog() / "sounder.txt", std::ios::binary) << *sounder;
    for (const auto& [name, song] : songs) kv1::WriteBytes(prog() / name, kv1::SongFileBytes(song));
  }

  ProgramRun run(const std::string& script, std::map<std::string, std::string> env = {},
                 bool unprivileged = false) {
    ProgramOptions options;
    options.binary = binary_;
    options.working_directory = dir_.path();
    options.script = script;
    options.env = std::move(env);
    options.env["KIVOPLAY_TRACE"] = trace_path().string();
    options.unprivileged = unprivileged;
    return RunProgram(options);
  }

  std::filesystem::path prog() const { return dir_.path() / "prog"; }
  std::filesystem::path out() const { return dir_.path() / "out"; }
  std::filesystem::path trace_path() const { return out() / "trace.txt"; }
  std::vector<TraceLine> trace() const { return ReadTrace(trace_path()); }

  // The script line that saves the screen under a name, and the screen read back.
  std::string shot(const std::string& name) const {
    return "shot " + (out() / (name + ".png")).string() + "\n";
  }
  host::IndexedImage image(const std::string& name) const {
    const auto image = host::ReadIndexedPng(out() / (name + ".png"));
    EXPECT_TRUE(image) << name;
    return image.value_or(host::IndexedImage{});
  }
  std::vector<std::uint8_t> screen(const std::string& name) const { return image(name).indices; }

  // The bytes of sounder.txt; empty when there is none.
  std::string sounder() const {
    std::ifstream in(prog() / "sounder.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  TempDir dir_;
  std::filesystem::path binary_;
};

}  // namespace testing_support
