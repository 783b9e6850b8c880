// FEATURES > CONFIGURE through the real program: the panel and its pointer
// from screenshots, the choice from sounder.txt and from the device the next
// song plays on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/installed_program.h"

namespace {

using testing_support::InstalledProgramTest;
using testing_support::kConfigure;
using testing_support::kOpenFirstSong;
using testing_support::kPastStartPauses;
using testing_support::kPlay;
using testing_support::ThreeNoteSong;
using testing_support::TraceLine;

using Screen = std::vector<std::uint8_t>;

constexpr int kWidth = 640;

// Where two screens differ, as a box; empty (x2 < x1) when they do not.
struct Box {
  // Starts inside out, so the first differing pixel sets all four sides through min and max.
  int x1 = kWidth;
  int y1 = 480;
  int x2 = -1;
  int y2 = -1;
};

// Compares the rows y_from to y_to, both included, so that a caller can look at a single band.
Box Difference(const Screen& a, const Screen& b, int y_from = 0, int y_to = 479) {
  Box box;
  // The loop indexes both screens alike and needs equal sizes. Reporting the whole screen makes a
  // wrongly sized screenshot fail the checks that expect a small box.
  if (a.size() != b.size()) return {0, 0, kWidth - 1, 479};
  for (int y = y_from; y <= y_to; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (a[y * kWidth + x] == b[y * kWidth + x]) continue;
      box.x1 = std::min(box.x1, x);
      box.y1 = std::min(box.y1, y);
      box.x2 = std::max(box.x2, x);
      box.y2 = std::max(box.y2, y);
    }
  }
  return box;
}

// An empty screen counts as dark, so a missing screenshot fails the check instead of being read
// out of bounds.
bool Lit(const Screen& s, int x, int y) { return s.size() > 0 && s[y * kWidth + x] != 0; }

// What the song played on, from the trace after time t. Starting a device
// sounds nothing: its writes carry no note.
struct Heard {
  bool speaker = false;
  bool fm = false;
  bool midiator = false;
  bool mpu = false;
};

Heard HeardAfter(const std::vector<TraceLine>& trace, unsigned long long t) {
  Heard h;
  for (const TraceLine& l : trace) {
    if (l.t < t) continue;
    // A write to the speaker's timer channel is enough here. The other devices are also written to
    // when they start, so they need a note: the key-on bit 0x20 for FM, or the MIDI note-on byte
    // 0x90 sent to the serial port or the MPU.
    if (l.kind == "out" && l.a == 0x42) h.speaker = true;
    if (l.kind == "fm" && l.a == 0xB0 && (l.b & 0x20) != 0) h.fm = true;
    if (l.kind == "out" && l.a == 0x3F8 && l.b == 0x90) h.midiator = true;
    if (l.kind == "out" && l.a == 0x330 && l.b == 0x90) h.mpu = true;
  }
  return h;
}

class ConfigureTest : public InstalledProgramTest {};

TEST_F(ConfigureTest, ThePanelItsPointerOnEachLineAndEscapeLeavingAllAsItWas) {
  // Each of the two keys that leave the panel gets a full run on a new installation.
  for (const char* leave : {"esc", "ext:27"}) {
    SCOPED_TRACE(leave);
    install("2");
    const auto r = run(std::string(kPastStartPauses) + shot("before") + kConfigure + shot("line1") +
                       "key down\n" + shot("line2") + "key down\n" + shot("line3") + "key down\n" +
                       shot("line4") + "key down\n" + shot("line4_again") + "key up up up\n" +
                       shot("line1_again") + "key up\n" + shot("line1_up") + "key " + leave + "\n" +
                       shot("after") + "key esc y\n");
    EXPECT_EQ(r.exit_code, 0);
    const Screen before = screen("before");
    const Screen line1 = screen("line1");
    testing_support::ExpectMatchesGolden(image("line1"), "configure_panel");

    // The panel covers (75, 35)-(420, 400) and nothing else; its frame runs
    // (85, 45)-(410, 390).
    const Box panel = Difference(before, line1);
    // The panel is found as the pixels that changed when it opened, so drawing outside its
    // rectangle would widen the box.
    EXPECT_GE(panel.x1, 75);
    EXPECT_GE(panel.y1, 35);
    EXPECT_LE(panel.x2, 420);
    EXPECT_LE(panel.y2, 400);
    for (int x = 85; x <= 410; x += 5) {
      EXPECT_TRUE(Lit(line1, x, 45) && Lit(line1, x, 390)) << "frame at x " << x;
    }
    for (int y = 45; y <= 390; y += 5) {
      EXPECT_TRUE(Lit(line1, 85, y) && Lit(line1, 410, y)) << "frame at y " << y;
    }

    // The pointer image (12 x 16) at x 88, y 160 + 35 per line; it moves
    // off one line and onto the next and never past the first or last.
    const std::vector<Screen> lines = {line1, screen("line2"), screen("line3"), screen("line4")};
    for (int k = 0; k + 1 < 4; ++k) {
      // The top of the pointer's old place. For k = 0 that is 160, so the image leaves rows 160 to
      // 175 and appears in rows 195 to 210.
      const int y = 160 + 35 * k;
      const Box moved = Difference(lines[k], lines[k + 1]);
      EXPECT_GE(moved.x1, 88) << "line " << k + 1;
      EXPECT_LE(moved.x2, 99) << "line " << k + 1;
      EXPECT_GE(moved.y1, y) << "line " << k + 1;
      EXPECT_LE(moved.y2, y + 35 + 15) << "line " << k + 1;
      // Each band must have changed on its own. A pointer drawn in its new place but not removed
      // from the old one would leave this first box empty.
      const Box old_place = Difference(lines[k], lines[k + 1], y, y + 15);
      const Box new_place = Difference(lines[k], lines[k + 1], y + 35, y + 35 + 15);
      EXPECT_LE(old_place.x1, old_place.x2) << "line " << k + 1;
      EXPECT_LE(new_place.x1, new_place.x2) << "line " << k + 1;
    }
    EXPECT_EQ(screen("line4_again"), lines[3]);
    EXPECT_EQ(screen("line1_again"), line1);
    EXPECT_EQ(screen("line1_up"), line1);

    EXPECT_TRUE(screen("after") == before);
    // Moving over the other lines must not store anything; the digit is still the installed one.
    EXPECT_EQ(sounder(), "2");
  }
}

TEST_F(ConfigureTest, EnterStartsTheDeviceOnItsLineAndStoresItsOneDigit) {
  struct Case {
    int line;  // 1 to 4
    Heard heard;
  };
  // The flags are speaker, FM, Midiator and MPU in that order. One is set per line, so a second
  // device sounding along fails too.
  const Case cases[] = {{1, {true, false, false, false}},
                        {2, {false, true, false, false}},
                        {3, {false, false, true, false}},
                        {4, {false, false, false, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line));
    install(std::nullopt, {{"THREE.KV1", ThreeNoteSong()}});  // no sound until chosen
    std::string downs;
    for (int i = 1; i < c.line; ++i) downs += "key down\n";
    const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + kConfigure + downs +
                           "key enter\n" + kPlay + "wait 600\nkey esc y\n",
                       {{"KIVOPLAY_COM1", "midiator"}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(sounder(), std::to_string(c.line));
    const auto all = trace();
    // Time 0 takes in the whole trace. That is fine because starting the device counts as no
    // sound.
    const Heard h = HeardAfter(all, 0);
    EXPECT_EQ(h.speaker, c.heard.speaker);
    EXPECT_EQ(h.fm, c.heard.fm);
    EXPECT_EQ(h.midiator, c.heard.midiator);
    EXPECT_EQ(h.mpu, c.heard.mpu);
  }
}

TEST_F(ConfigureTest, AMidiatorNotFoundIsSaidInThePanelAndTheSpeakerPlaysWithTheDigitKept) {
  // FM is stored and no Midiator is connected. After the failed choice the song plays on the
  // speaker, not on FM, while the file keeps its 2.
  install("2", {{"THREE.KV1", ThreeNoteSong()}});
  const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + shot("before") + kConfigure +
                     "key down down\n" + shot("line3") + "key enter\n" + shot("failed") +
                     "key x\n" + shot("after") + kPlay + "wait 600\nkey esc y\n");
  EXPECT_EQ(r.exit_code, 0);
  // Only the closing banner on standard output.
  EXPECT_EQ(r.out.rfind("\n\n\n\n\n\nThank you", 0), 0u) << r.out;
  // The message stands at (90, 300) inside the panel, under the last line.
  const Box message = Difference(screen("line3"), screen("failed"));
  EXPECT_GE(message.x1, 90);
  EXPECT_LE(message.x2, 415);
  EXPECT_GE(message.y1, 300);
  EXPECT_LE(message.y2, 330);
  EXPECT_LE(message.x1, message.x2);
  // The key after the message closes the panel too, and the song's page must come back unchanged.
  EXPECT_TRUE(screen("after") == screen("before"));
  EXPECT_EQ(sounder(), "2");
  const Heard h = HeardAfter(trace(), 0);
  EXPECT_TRUE(h.speaker);
  EXPECT_FALSE(h.fm);
  EXPECT_FALSE(h.midiator);
}

TEST_F(ConfigureTest, ADirectoryThatCannotBeWrittenGivesNoMessageAndTheDeviceStillChanges) {
  install("2", {{"THREE.KV1", ThreeNoteSong()}});
  namespace fs = std::filesystem;
  // Without write permission on its directory the program cannot store the new digit there.
  fs::permissions(prog(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + kConfigure +
                         "key down down down enter\n" + kPlay + "wait 600\nkey esc y\n",
                     {}, true);
  // Given back before the checks, so that a failing one cannot leave a directory whose files can't
  // be deleted.
  fs::permissions(prog(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.exit_code, 0);
  // Searching backwards from position 0 can match only at the start, so a message printed before
  // the closing text would be caught.
  EXPECT_EQ(r.out.rfind("\n\n\n\n\n\nThank you", 0), 0u) << r.out;
  EXPECT_EQ(sounder(), "2");
  const Heard h = HeardAfter(trace(), 0);
  EXPECT_TRUE(h.mpu);
  EXPECT_FALSE(h.fm);
}

// Changing to another drive in OPEN moves the program's current directory away from its own. The
// digit must still go to the program's directory, or the next start would not find it.
TEST_F(ConfigureTest, TheChoiceMadeInASongFolderIsStoredBesideTheProgramAndUsedByTheNextStart) {
  install("1", {{"THREE.KV1", ThreeNoteSong()}});
  testing_support::TempDir music;
  kv1::WriteBytes(music.path() / "THREE.KV1", kv1::SongFileBytes(ThreeNoteSong()));
  const std::map<std::string, std::string> drive_d = {{"KIVOPLAY_DRIVE_D", music.path().string()}};
  // OPEN moves into D:\ and the song there; CONFIGURE then picks FM.
  const auto chosen = run(std::string(kPastStartPauses) +
                              "key alt-f enter\nwait 1\nkey tab\ntype D:\\\nkey enter\nwait 1\n"
                              "key enter\nwait 1\n" +
                              kConfigure + "key down enter\nkey esc y\n",
                          drive_d);
  EXPECT_EQ(chosen.exit_code, 0);
  EXPECT_EQ(sounder(), "2");
  // Both spellings are checked because the host's file system may tell upper from lower case.
  EXPECT_FALSE(std::filesystem::exists(music.path() / "sounder.txt"));
  EXPECT_FALSE(std::filesystem::exists(music.path() / "SOUNDER.TXT"));

  // This run never opens CONFIGURE and has no drive D:. The first run played no song, so the FM
  // notes can only come from the stored 2, which replaced the installed 1.
  const auto next =
      run(std::string(kPastStartPauses) + kOpenFirstSong + kPlay + "wait 600\nkey esc y\n");
  EXPECT_EQ(next.exit_code, 0);
  const Heard h = HeardAfter(trace(), 0);
  EXPECT_TRUE(h.fm);
  EXPECT_FALSE(h.speaker);
}

}  // namespace
