#include "song/song_chooser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/gfx_surface.h"
#include "display/menu_pointer.h"
#include "display/page_render.h"
#include "display/scaled.h"
#include "pc/services/conio.h"
#include "pc/services/dos.h"
#include "song/song_file.h"
#include "support/song_fixture.h"

namespace {

using pc::KeyStroke;
using song_testing::LitIn;
using song_testing::Screen;
using song_testing::SongTest;
using testing_support::kDownKey;
using testing_support::kEnterKey;
using testing_support::kEscapeKey;
using testing_support::kUpKey;

const KeyStroke kTabKey{9, 0x0F};
const KeyStroke kSpaceKey{32, 0x39};

std::vector<KeyStroke> Typed(const std::string& text) {
  std::vector<KeyStroke> keys;
  for (const char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
  return keys;
}

std::vector<KeyStroke> Join(std::vector<std::vector<KeyStroke>> parts) {
  std::vector<KeyStroke> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<KeyStroke> Repeat(KeyStroke key, int n) { return std::vector<KeyStroke>(n, key); }

kv1::Song OneNote(int tempo) {
  kv1::Record r;
  r.page = 1;
  r.staff = 1;
  r.x = 100;
  r.y = 20;
  r.glyph = 53;
  r.tempo = static_cast<std::int16_t>(tempo);
  return kv1::Song{{r}, {}};
}

class SongChooserTest : public SongTest {
 protected:
  // The pixels of the name area as drawn for these names, one per line.
  Screen names_drawn(const std::vector<std::string>& names) {
    GfxClearScreen(kGfxClearScreen);
    for (std::size_t i = 0; i < names.size(); ++i) {
      ScaledMoveTo(100, static_cast<float>(93 + 25 * i));
      GfxOutText(names[i].c_str());
    }
    return name_area(screen());
  }
  static Screen name_area(const Screen& s) {
    Screen area;
    for (int y = 92; y <= 388; ++y) {
      for (int x = 97; x <= 330; ++x) area.push_back(s[y * 640 + x]);
    }
    return area;
  }
  // Whether the pointer image stands at (85, y) on a screen.
  // (Column 85 and row 390 are the box's own edges.)
  static bool pointer_at(const Screen& s, int y) { return LitIn(s, 86, y + 1, 96, y + 8) > 0; }

  std::vector<std::string> song_names(int n) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
      const std::string name = "SONG" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".KV1";
      write_song(name, OneNote(100 + i));
      names.push_back(name);
    }
    return names;
  }
  void run(std::int16_t mode, std::vector<KeyStroke> k, std::int16_t want_result = 1) {
    keys().give(std::move(k));
    EXPECT_EQ(SongChooser(mode), want_result);
    EXPECT_TRUE(keys().all_read());
    keys().disarm();
  }
};

TEST_F(SongChooserTest, ThirteenFilesScrollByTwelve) {
  const auto names = song_names(13);
  run(kChooserOpen, Join({Repeat(kDownKey, 11), {kDownKey, kUpKey, kEscapeKey}}));
  const auto& screens = keys().screens();
  const Screen first12 = names_drawn(std::vector<std::string>(names.begin(), names.begin() + 12));
  const Screen last = names_drawn({names[12]});
  EXPECT_EQ(name_area(screens[0]), first12);
  EXPECT_TRUE(pointer_at(screens[0], 105));
  EXPECT_TRUE(pointer_at(screens[11], 380));  // line 11
  EXPECT_FALSE(pointer_at(screens[11], 105));
  // Down on line 11: the 13th alone on line 0, the pointer beside it.
  EXPECT_EQ(name_area(screens[12]), last);
  EXPECT_TRUE(pointer_at(screens[12], 105));
  EXPECT_FALSE(pointer_at(screens[12], 380));
  // Up on line 0: the first twelve again.
  EXPECT_EQ(name_area(screens[13]), first12);
  EXPECT_TRUE(pointer_at(screens[13], 105));
  // The shared pointer position is given back; page 1 is shown.
  EXPECT_EQ(MenuPointerX, 320);
  EXPECT_EQ(MenuPointerY, 20);
  GfxClearScreen(kGfxClearScreen);
  const Screen left = screen();
  ShowPage(1);
  EXPECT_NE(left, screen());
}

TEST_F(SongChooserTest, UpOnTheFirstLineWithTheFirstFileDoesNothingAndTabToggles) {
  song_names(3);
  run(kChooserOpen, {kDownKey, kUpKey, kUpKey, kTabKey, kTabKey, kDownKey, kTabKey, kEscapeKey});
  const auto& s = keys().screens();
  EXPECT_TRUE(pointer_at(s[1], 130));
  EXPECT_TRUE(pointer_at(s[2], 105));
  EXPECT_EQ(s[3], s[2]);              // Up on line 0: nothing
  EXPECT_TRUE(pointer_at(s[4], 70));  // Tab from a name line
  EXPECT_FALSE(pointer_at(s[4], 105));
  EXPECT_TRUE(pointer_at(s[5], 105));  // Tab from the directory line
  EXPECT_TRUE(pointer_at(s[6], 130));
  EXPECT_TRUE(pointer_at(s[7], 70));  // Tab from line 1
}

TEST_F(SongChooserTest, EnterOpensTheSongOnThePointersLine) {
  song_names(3);
  CurrentPage = 4;
  run(kChooserOpen, {kDownKey, kDownKey, kEnterKey});
  EXPECT_STREQ(SongPath, "SONG03.KV1");
  EXPECT_EQ(SongTempo, 103);
  EXPECT_EQ(CurrentPage, 1);
}

TEST_F(SongChooserTest, NamesInByteOrderAsDosShowsThem) {
  write_song("b.kv1", OneNote(2));
  write_song("A.KV1", OneNote(1));
  write_song("_x.Kv1", OneNote(3));
  write_song("Long Name Song.kv1", OneNote(4));
  write_song("notes.txt", OneNote(5));
  std::filesystem::create_directory(dir() / "DIR.KV1");
  run(kChooserOpen, {kEscapeKey});
  EXPECT_EQ(name_area(keys().screens()[0]),
            names_drawn({"A.KV1", "B.KV1", "LODCF7~1.KV1", "_X.KV1"}));
  // The alias opens the file it stands for.
  run(kChooserOpen, {kDownKey, kDownKey, kEnterKey});
  EXPECT_STREQ(SongPath, "LODCF7~1.KV1");
  EXPECT_EQ(SongTempo, 4);
}

TEST_F(SongChooserTest, TypingADriveAndDirectoryListsItsSongs) {
  song_names(2);
  const auto other = dir() / "drive_e";
  std::filesystem::create_directories(other / "SONGS");
  kv1::WriteBytes(other / "SONGS" / "FAR.KV1", kv1::SongFileBytes(OneNote(66)));
  const int drive = m().drives().substitute(other);
  ASSERT_GT(drive, 3);
  const std::string letter(1, static_cast<char>('A' + drive - 1));
  run(kChooserOpen, Join({{kTabKey}, Typed(letter + ":\\SONGS"), {kEnterKey, kEnterKey}}));
  EXPECT_EQ(pc::DosGetDrive(), drive);
  char cwd[80];
  ASSERT_NE(pc::DosGetCurrentDirectory(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(cwd, letter + ":\\SONGS");
  EXPECT_STREQ(SongPath, "FAR.KV1");
  EXPECT_EQ(SongTempo, 66);
  // While Enter was awaited on the new list, FAR.KV1 alone stood there.
  EXPECT_EQ(name_area(keys().screens().back()), names_drawn({"FAR.KV1"}));
}

TEST_F(SongChooserTest, AMissingDirectoryBringsTheMessageAndTheOldOneBack) {
  song_names(1);
  std::filesystem::create_directory(dir() / "SUBDIR");
  kv1::WriteBytes(dir() / "SUBDIR" / "IN.KV1", kv1::SongFileBytes(OneNote(9)));
  const int drive = m().drives().substitute(dir() / "SUBDIR");
  ASSERT_GT(drive, 3);
  const std::string letter(1, static_cast<char>('A' + drive - 1));
  run(kChooserOpen,
      Join({{kTabKey}, Typed(letter + ":\\NOWHERE"), {kEnterKey, {'k', 0}, kEscapeKey}}));
  const auto& s = keys().screens();
  const std::size_t message = s.size() - 2;
  // The message where the directory stood; then the old directory again,
  // and the pointer on name line 0.
  EXPECT_GT(LitIn(s[message], 100, 60, 300, 80), 0);
  EXPECT_NE(s[message], s[message + 1]);
  EXPECT_EQ(s[message + 1], s[0]);
  EXPECT_EQ(pc::DosGetDrive(), 3);
}

TEST_F(SongChooserTest, DotsAndSpacesAreNotTaken) {
  std::filesystem::create_directory(dir() / "SUBDIR");
  kv1::WriteBytes(dir() / "SUBDIR" / "IN.KV1", kv1::SongFileBytes(OneNote(9)));
  // With no files the pointer starts on the directory line.
  run(kChooserOpen, Join({Typed("SUB. DIR"), {kEnterKey, kEnterKey}}));
  char cwd[80];
  ASSERT_NE(pc::DosGetCurrentDirectory(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "C:\\SUBDIR");
  EXPECT_STREQ(SongPath, "IN.KV1");
}

TEST_F(SongChooserTest, BackspaceAndTheLengthLimitWhileTyping) {
  std::filesystem::create_directory(dir() / "AB");
  kv1::WriteBytes(dir() / "AB" / "IN.KV1", kv1::SongFileBytes(OneNote(9)));
  const KeyStroke bksp{8, 0x0E};
  run(kChooserOpen, Join({Typed("ABC"), {bksp}, {kEnterKey, kEnterKey}}));
  EXPECT_STREQ(SongPath, "IN.KV1");
  // 35 characters: the 35th ends the typing at once, unread as text.
  run(kChooserOpen, Join({{kTabKey}, Typed(std::string(35, 'Q')), {{'k', 0}, kEscapeKey}}));
}

TEST_F(SongChooserTest, OpenOnANonSongFileEndsWithAnEmptyNewSong) {
  write_song("GOOD.KV1", OneNote(70));
  write_bytes("JUNK.KV1", kv1::Bytes(40, 0x41));
  ASSERT_EQ(SongLoad("GOOD.KV1", kSongLoadOpen), 1);
  run(kChooserOpen, {kDownKey, kEnterKey, {'k', 0}});
  const auto& s = keys().screens();
  // While the key was awaited the message stood beside the name (line 1).
  EXPECT_GT(LitIn(s[2], 225, 118, 400, 140), 0);
  EXPECT_EQ(LitIn(s[1], 225, 118, 400, 140), 0);
  EXPECT_EQ(SongHead, nullptr);
  EXPECT_STREQ(SongPath, "NEWSONG.KV1");
  EXPECT_EQ(CurrentPage, 1);
  const Screen shown = screen();
  GfxClearScreen(kGfxClearScreen);
  ShowPage(1);
  EXPECT_EQ(shown, screen());
}

TEST_F(SongChooserTest, NoFilesShowsTheMessageAndEnterDoesNothing) {
  run(kChooserOpen, {kEnterKey, {' ', 0x39}, kEscapeKey});
  const auto& s = keys().screens();
  EXPECT_GT(LitIn(s[0], 100, 93, 300, 110), 0);
  EXPECT_TRUE(pointer_at(s[0], 70));
  EXPECT_EQ(s[1], s[0]);
}

TEST_F(SongChooserTest, PlayManyTicksWithSpaceAndStartsOnTheFirstTicked) {
  const auto names = song_names(4);  // A B C D as SONG01..SONG04
  // Tick B and D, untick and tick C again; a key pressed while the songs go
  // on stops them and is left for the main loop.
  run(kChooserPlayMany,
      {kDownKey,
       kSpaceKey,
       kDownKey,
       kSpaceKey,
       kSpaceKey,
       kDownKey,
       kSpaceKey,
       kEnterKey,
       {'q', 0x10}},
      0);
  const auto& s = keys().screens();
  EXPECT_EQ(LitIn(s[1], 330, 118, 350, 135), 0);
  EXPECT_GT(LitIn(s[2], 330, 115, 350, 135), 0);  // X beside SONG02
  EXPECT_GT(LitIn(s[4], 330, 140, 350, 160), 0);  // X beside SONG03
  EXPECT_EQ(LitIn(s[5], 330, 140, 350, 160), 0);  // and gone again
  EXPECT_STREQ(SongPath, "SONG02.KV1");
  EXPECT_EQ(pc::ConsoleKeyWaiting(), 1);
  EXPECT_EQ(pc::ConsoleReadKey(), 'q');
}

TEST_F(SongChooserTest, PlayManyWithNothingTickedCloses) {
  song_names(2);
  run(kChooserPlayMany, {kEnterKey}, 0);
  EXPECT_EQ(SongHead, nullptr);
}

}  // namespace
