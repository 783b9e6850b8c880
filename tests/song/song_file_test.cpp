/*
 * Writes small song files, loads them with SongLoad and compares the program's globals with what
 * the bytes should give. A file here is a run of 26-byte records, first a head of page 0, then the
 * elements, then a record with a page past 25, and after that 75 lyric lines of 80 bytes. A load
 * ends in one of three ways: 1 with a new list, 0 with the previous song dropped because the file
 * is no song, or 0 with the previous song kept because the file could not be opened. Captured
 * output accumulates within a test, so it is cleared before an exact comparison.
 */
#include "song/song_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pc/services/conio.h"
#include "song/song_model.h"
#include "support/song_fixture.h"

namespace {

using kv1::Bytes;
using kv1::Record;
using song_testing::CapturedStdout;
using song_testing::SongTest;

// The y follows from the staff: 20, 160 and 300 for staves 1 to 3. Pitch and ticks are fixed so
// that the load test can look for 30 and 145.
Record Note(int page, int staff, int x, int tempo = 120, int glyph = 53) {
  Record r = kv1::RecordAt(page, staff, x, 20 + 140 * (staff - 1), glyph);
  r.tempo = static_cast<std::int16_t>(tempo);
  r.pitch = 30;
  r.ticks = 145;
  return r;
}

// (page, staff, x) of every element between the sentinels.
std::vector<std::vector<int>> Elements() {
  std::vector<std::vector<int>> out;
  if (SongHead == nullptr) return out;
  // Starting at head->next skips the head, and stopping at the element without a successor leaves
  // out the tail. A list of two sentinels therefore gives an empty vector, the same as no list.
  for (const SongElement* e = SongHead->next; e != nullptr && e->next != nullptr; e = e->next) {
    out.push_back({e->page, e->staff, e->x});
  }
  return out;
}

// The list's own promises: sentinels at both ends, links both ways.
void ExpectWellFormed() {
  // A failed ASSERT leaves only this helper; it guards the dereferences below, not those in the
  // calling test.
  ASSERT_NE(SongHead, nullptr);
  EXPECT_EQ(SongHead->page, 0);
  const SongElement* prev = nullptr;
  const SongElement* e = SongHead;
  for (; e->next != nullptr; e = e->next) {
    EXPECT_EQ(e->prev, prev);
    prev = e;
  }
  // The loop stops on the last element, which must be the tail. Its page 26 is one past the last
  // page a song can use.
  EXPECT_EQ(e->page, 26);
}

class SongFileTest : public SongTest {
 protected:
  SongFileTest() : SongTest(song_testing::Headless()) {}
};

TEST_F(SongFileTest, TwentySixZeroBytesAreASongWithoutElements) {
  // One whole record of zeros is a head of page 0, the least that counts as a song. With no tail
  // and no lyric block in the file, the loader has to supply the tail itself.
  write_bytes("EMPTY.KV1", Bytes(26, 0));
  // Leftover text shows that a load blanks the lyric lines even when the file holds none.
  std::strcpy(LyricLines[4], "old words");
  EXPECT_EQ(SongLoad("EMPTY.KV1", kSongLoadOpen), 1);
  ExpectWellFormed();
  EXPECT_EQ(SongHead->next->page, 26);
  EXPECT_EQ(SongTempo, 0);
  EXPECT_STREQ(SongPath, "EMPTY.KV1");
  for (const auto& line : LyricLines) EXPECT_STREQ(line, " ");
  EXPECT_EQ(CapturedStdout(), "");
}

TEST_F(SongFileTest, LoadsRecordsTempoAndLyrics) {
  kv1::Song song;
  // Tempo 50 in the third record and the default 120 in the fourth differ from 96, so SongTempo
  // shows that later records do not change it.
  song.records = {Note(1, 1, 0, 96, 1), Note(1, 1, 100, 96), Note(1, 2, 200, 50), Note(25, 3, 600)};
  song.lyrics = {"first line", "", "third"};
  // 75 lines are three staves for each of 25 pages, so index 74 belongs to staff 3 of page 25. The
  // resize fills indexes 3 to 74 with a single space before the last one is set.
  song.lyrics.resize(75, " ");
  song.lyrics[74] = "last of page 25";
  write_song("song.kv1", song);
  // Written as song.kv1 and opened as SONG.KV1: the lookup must not depend on the case of the
  // name.
  EXPECT_EQ(SongLoad("SONG.KV1", kSongLoadOpen), 1);
  ExpectWellFormed();
  EXPECT_EQ(Elements(),
            (std::vector<std::vector<int>>{{1, 1, 0}, {1, 1, 100}, {1, 2, 200}, {25, 3, 600}}));
  EXPECT_EQ(SongTempo, 96);
  const SongElement* e = SongHead->next->next;
  EXPECT_EQ(e->y, 20);
  EXPECT_EQ(e->glyph, 53);
  EXPECT_EQ(e->pitch, 30);
  EXPECT_EQ(e->ticks, 145);
  EXPECT_STREQ(LyricLines[0], "first line");
  EXPECT_STREQ(LyricLines[1], "");
  EXPECT_STREQ(LyricLines[2], "third");
  EXPECT_STREQ(LyricLines[74], "last of page 25");
}

TEST_F(SongFileTest, APageBeyondTheLastEndsTheRecordsAndTheLyricsFollow) {
  // 26 is the tail's own page and 30 lies beyond it; both must end the records and neither may
  // show up as an element.
  for (const int end_page : {26, 30}) {
    Bytes bytes;
    kv1::AppendRecord(bytes, Record{});
    kv1::AppendRecord(bytes, Note(25, 1, 100));
    kv1::AppendRecord(bytes, Note(end_page, 1, 100));
    // Anything after the ending record is the lyric block.
    const Bytes lyrics = kv1::LyricBlock({"under page 1"});
    bytes.insert(bytes.end(), lyrics.begin(), lyrics.end());
    write_bytes("END.KV1", bytes);
    ASSERT_EQ(SongLoad("END.KV1", kSongLoadPlayMany), 1);
    EXPECT_EQ(Elements(), (std::vector<std::vector<int>>{{25, 1, 100}})) << end_page;
    EXPECT_STREQ(LyricLines[0], "under page 1") << end_page;
  }
}

TEST_F(SongFileTest, TheLaterOfTwoRecordsAtOnePlaceWins) {
  kv1::Song song;
  // The two records differ in glyph alone, so 58 in the single remaining element proves that the
  // second replaced the first.
  song.records = {Note(1, 1, 100, 120, 53), Note(1, 1, 100, 120, 58)};
  write_song("TWICE.KV1", song);
  ASSERT_EQ(SongLoad("TWICE.KV1", kSongLoadOpen), 1);
  ASSERT_EQ(Elements().size(), 1u);
  EXPECT_EQ(SongHead->next->glyph, 58);
}

TEST_F(SongFileTest, RecordsOfOneColumnComeBackReversed) {
  kv1::Song song;
  // x 100, 105 and 110 share one sort column, and each insert goes in front of its equals, giving
  // 110, 105, 100. x 120 starts the next column and stays behind them.
  song.records = {Note(1, 1, 100), Note(1, 1, 105), Note(1, 1, 110), Note(1, 1, 120)};
  write_song("COLUMN.KV1", song);
  ASSERT_EQ(SongLoad("COLUMN.KV1", kSongLoadOpen), 1);
  EXPECT_EQ(Elements(),
            (std::vector<std::vector<int>>{{1, 1, 110}, {1, 1, 105}, {1, 1, 100}, {1, 1, 120}}));
}

TEST_F(SongFileTest, TruncatedFiles) {
  kv1::Song song;
  song.records = {Note(1, 1, 100), Note(1, 1, 200), Note(1, 1, 300)};
  song.lyrics = {"one", "two", "three"};
  const Bytes whole = kv1::SongFileBytes(song);
  // Five records: the head, three elements and the tail.
  const std::size_t records_end = 26 * 5;

  // Inside the third element: the first two are the song, no lyrics.
  write_bytes("CUT.KV1", Bytes(whole.begin(), whole.begin() + 26 * 3 + 11));
  // 26 * 3 + 11 = 89 bytes: the head, two elements and 11 bytes of the third, which must be
  // dropped rather than half used.
  ASSERT_EQ(SongLoad("CUT.KV1", kSongLoadOpen), 1);
  EXPECT_EQ(Elements(), (std::vector<std::vector<int>>{{1, 1, 100}, {1, 1, 200}}));
  EXPECT_STREQ(LyricLines[0], " ");

  // Exactly after a whole record, and without a tail.
  write_bytes("CUT.KV1", Bytes(whole.begin(), whole.begin() + 26 * 4));
  ASSERT_EQ(SongLoad("CUT.KV1", kSongLoadOpen), 1);
  EXPECT_EQ(Elements().size(), 3u);

  // Inside the second lyric line: the first holds its text, the rest " ".
  write_bytes("CUT.KV1", Bytes(whole.begin(), whole.begin() + records_end + 80 + 2));
  // 130 + 80 + 2 = 212 bytes: the second lyric line has only its first two characters, and such a
  // part is not kept.
  ASSERT_EQ(SongLoad("CUT.KV1", kSongLoadOpen), 1);
  EXPECT_EQ(Elements().size(), 3u);
  EXPECT_STREQ(LyricLines[0], "one");
  EXPECT_STREQ(LyricLines[1], " ");
  EXPECT_STREQ(LyricLines[2], " ");
  // A cut file counts as a song, so none of the three loads may print a message.
  EXPECT_EQ(CapturedStdout(), "");
}

TEST_F(SongFileTest, ALyricLineWithoutANulKeepsAllEightyBytes) {
  Bytes bytes(26, 0);
  kv1::AppendRecord(bytes, Note(26, 0, 0));
  // 6000 is 75 lines of 80 bytes, with no NUL anywhere in the block.
  bytes.resize(bytes.size() + 6000, 'w');
  write_bytes("WIDE.KV1", bytes);
  ASSERT_EQ(SongLoad("WIDE.KV1", kSongLoadOpen), 1);
  // Compared by length, because a string comparison would run past the 80 bytes looking for a NUL.
  EXPECT_EQ(std::memcmp(LyricLines[0], std::string(80, 'w').data(), 80), 0);
  EXPECT_EQ(std::memcmp(LyricLines[74], std::string(80, 'w').data(), 80), 0);
}

TEST_F(SongFileTest, NotASongFileOnOpenShowsTheMessageAndWaitsForOneKey) {
  Bytes page_one;
  kv1::AppendRecord(page_one, Note(1, 1, 100));
  const std::vector<Bytes> files = {
      page_one,      // the first record is an element, not a head
      Bytes(25, 0),  // shorter than one record
      Bytes{},       // empty
      Bytes{'M', 'Z',  0x90, 0, 3, 0, 0, 0, 4, 0,    0, 0, 0xFF, 0xFF, 0,
            0,   0xB8, 0,    0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0,    0,    0},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    // A song in memory first: it is gone afterwards.
    write_song("GOOD.KV1", kv1::Song{{Note(1, 1, 100)}, {"words"}});
    ASSERT_EQ(SongLoad("GOOD.KV1", kSongLoadOpen), 1);
    write_bytes("OTHER.KV1", files[i]);
    // Drops earlier output so that the 40 backspaces below are all that the failed load wrote to
    // stdout.
    CapturedStdout().clear();
    keys().give({{'k', 0x25}});
    EXPECT_EQ(SongLoad("OTHER.KV1", kSongLoadOpen), 0) << i;
    EXPECT_TRUE(keys().all_read()) << i;
    EXPECT_EQ(SongHead, nullptr) << i;
    EXPECT_STREQ(SongPath, "NEWSONG.KV1") << i;
    EXPECT_STREQ(LyricLines[0], " ") << i;
    EXPECT_EQ(CapturedStdout(), std::string(40, '\b')) << i;
    // Opening the file succeeded although its content was refused; a file that cannot be opened
    // leaves 0 here.
    EXPECT_EQ(SongFileOpened, 1) << i;
    keys().disarm();
  }
}

TEST_F(SongFileTest, NotASongFileInPlayManyIsSilent) {
  // 30 bytes are enough for one record, so it is the content that is refused here, not the length.
  write_bytes("OTHER.KV1", Bytes(30, 1));
  // No key given: reading one would fail the test.
  keys().give({});
  EXPECT_EQ(SongLoad("OTHER.KV1", kSongLoadPlayMany), 0);
  EXPECT_EQ(SongHead, nullptr);
  EXPECT_STREQ(SongPath, "NEWSONG.KV1");
  EXPECT_EQ(CapturedStdout(), "");
}

TEST_F(SongFileTest, AFileThatCannotBeOpenedChangesNothing) {
  write_song("GOOD.KV1", kv1::Song{{Note(1, 1, 100, 77)}, {"words"}});
  ASSERT_EQ(SongLoad("GOOD.KV1", kSongLoadOpen), 1);
  // Keeping the address lets the test tell an untouched list from an equal one built again.
  SongElement* head = SongHead;
  EXPECT_EQ(SongLoad("GONE.KV1", kSongLoadOpen), 0);
  EXPECT_EQ(CapturedStdout(), "ERROR 9: Can't open the file GONE.KV1.");
  EXPECT_EQ(SongFileOpened, 0);
  CapturedStdout().clear();
  EXPECT_EQ(SongLoad("GONE.KV1", kSongLoadPlayMany), 0);
  EXPECT_EQ(CapturedStdout(), "");
  EXPECT_EQ(SongHead, head);
  EXPECT_STREQ(SongPath, "GOOD.KV1");
  EXPECT_EQ(SongTempo, 77);
  EXPECT_STREQ(LyricLines[0], "words");
}

// Files of random bytes behind a head record: whatever loads is a well-formed
// list, and nothing goes wrong.
TEST_F(SongFileTest, JunkNeverBreaksTheList) {
  // The fixed seed repeats the same 40 files on each run, so a failure can be reproduced.
  std::mt19937 random(99);
  for (int i = 0; i < 40; ++i) {
    Bytes bytes(26, 0);
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 20000)(random);
    for (std::size_t b = 0; b < size; ++b) {
      bytes.push_back(static_cast<std::uint8_t>(random()));
      // Keep many pages small, so the records go on.
      if ((bytes.size() % 26) == 1) bytes.back() &= i % 2 == 0 ? 0x0F : 0x8F;
    }
    write_bytes("JUNK.KV1", bytes);
    ASSERT_EQ(SongLoad("JUNK.KV1", kSongLoadPlayMany), 1);
    ASSERT_NE(SongHead, nullptr);
    EXPECT_EQ(SongHead->page, 0);
    const SongElement* prev = nullptr;
    // The last element is not required to be the tail, since a junk record with a large staff
    // number can sort behind it.
    for (const SongElement* e = SongHead; e != nullptr; e = e->next) {
      EXPECT_EQ(e->prev, prev);
      EXPECT_LE(e->page, 26);
      prev = e;
    }
  }
}

TEST_F(SongFileTest, PlayCheckNeedsAThirdElementInTheFile) {
  EXPECT_EQ(SongFilePlayable(), 0);  // no song loaded
  // Records count from 0 at the head. With two elements, record 3 is the tail; with three, it is
  // the last element and the song can be played.
  write_song("TWO.KV1", kv1::Song{{Note(1, 1, 100), Note(1, 1, 200)}, {}});
  write_song("THREE.KV1", kv1::Song{{Note(1, 1, 100), Note(1, 1, 200), Note(1, 1, 300)}, {}});
  ASSERT_EQ(SongLoad("TWO.KV1", kSongLoadOpen), 1);
  EXPECT_EQ(SongFilePlayable(), 0);  // record 3 is the tail
  ASSERT_EQ(SongLoad("THREE.KV1", kSongLoadOpen), 1);
  EXPECT_EQ(SongFilePlayable(), 1);
  // The list stays in memory, so the 0 that follows shows that the check reads the file again.
  std::filesystem::remove(dir() / "THREE.KV1");
  EXPECT_EQ(SongFilePlayable(), 0);  // the file is gone: nothing happens
  // Nothing is expected afterwards; the call passes by returning.
  PlayCurrentSong();
}

}  // namespace
