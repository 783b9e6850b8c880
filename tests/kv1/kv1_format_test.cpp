/*
 * Tests the song format in memory and the rules that turn notes into records. The format tests
 * write bytes with the writer and feed them through a small byte source to the reader, whole or
 * cut short. The layout tests check pitch, symbol and height from a table, then what the score
 * writer refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kv1/reader.h"
#include "kv1/score_layout.h"
#include "kv1/symbols.h"
#include "kv1/writer.h"

namespace {

// Owns its bytes and serves them from a position that only moves forward. A request past the end
// returns what is left, and 0 after that, which is how the reader meets a short file.
class MemorySource final : public kv1::ByteSource {
 public:
  explicit MemorySource(kv1::Bytes bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(void* buffer, std::size_t bytes) override {
    const std::size_t n = std::min(bytes, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  kv1::Bytes bytes_;
  std::size_t at_ = 0;
};

// The fields get differing values, some of them negative, so that swapped words or a lost sign
// show up in Same().
kv1::Record Note() {
  kv1::Record r = kv1::RecordAt(3, 2, 104, 190, kv1::kHalfNoteUp + 1);
  r.group = 1;
  r.extra = -2;
  r.mark = 4096;
  r.pitch = 33;
  r.ticks = -300;  // words are signed
  return r;
}

bool Same(const kv1::Record& a, const kv1::Record& b) {
  for (int i = 0; i < kv1::kRecordWords; ++i) {
    if (kv1::WordOf(a, i) != kv1::WordOf(b, i)) return false;
  }
  return true;
}

TEST(Kv1Format, WhatTheWriterWritesTheReaderReadsBackToTheEndOfTheLyrics) {
  const kv1::Bytes bytes = kv1::SongFileBytes(kv1::Song{{Note()}, {"one", "two"}});
  // The three records are the head, the one note and the tail; the lyric block has its full size
  // however few lines are given.
  ASSERT_EQ(bytes.size(), 3u * kv1::kRecordBytes + kv1::kLyricLines * kv1::kLyricLineBytes);
  MemorySource source(bytes);
  kv1::Reader reader(source);
  kv1::Record r;
  ASSERT_TRUE(reader.next_record(r));
  EXPECT_TRUE(kv1::IsHeadRecord(r));
  ASSERT_TRUE(reader.next_record(r));
  EXPECT_TRUE(Same(r, Note()));
  ASSERT_TRUE(reader.next_record(r));
  EXPECT_EQ(r.page, kv1::kTailPage);
  char line[kv1::kLyricLineBytes];
  std::string lines;
  int count = 0;
  while (reader.next_lyric_line(line)) {
    ++count;
    if (count <= 3) lines += std::string(line) + "|";
  }
  EXPECT_EQ(count, kv1::kLyricLines);
  // A line the song does not fill reads back as a single space.
  EXPECT_EQ(lines, "one|two| |");
  EXPECT_TRUE(reader.at_end());
}

TEST(Kv1Format, ShortReadsKeepWhatArrivedAndEndTheReading) {
  kv1::Bytes bytes;
  kv1::AppendRecord(bytes, Note());
  bytes.resize(7);  // page, staff, x and one byte of y
  MemorySource source(bytes);
  kv1::Reader reader(source);
  kv1::Record r;
  // A marker value: it must survive, because only one of the two bytes of y arrives.
  r.y = 55;
  EXPECT_FALSE(reader.next_record(r));
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(r.page, 3);
  EXPECT_EQ(r.x, 104);
  EXPECT_EQ(r.y, 55);  // half a word is not a word
  char line[kv1::kLyricLineBytes] = "kept";
  EXPECT_FALSE(reader.next_lyric_line(line));
  EXPECT_STREQ(line, "kept");
  // The source itself has not moved; this call alone clears the reader's end state.
  reader.rewound();
  EXPECT_FALSE(reader.at_end());
}

TEST(Kv1Format, ALyricLineTooLongForItsEightyBytesIsRefused) {
  // One of the eighty bytes is needed for the terminating zero, so 79 characters are the most a
  // line takes.
  EXPECT_THROW(kv1::LyricBlock({std::string(80, 'a')}), std::invalid_argument);
  EXPECT_NO_THROW(kv1::LyricBlock({std::string(79, 'a')}));
}

TEST(Kv1ScoreLayout, NotesStandAtTheirStepWithTheirPitchAndSymbol) {
  struct Case {
    kv1::Clef clef;
    int key;
    int step;
    kv1::Length length;
    int pitch;
    std::int16_t code;
    int y;  // on staff 1, top line at 55
  };
  const Case cases[] = {
      // The bottom line of each clef: E4, E3, G2.
      {kv1::Clef::kTreble, 0, 0, kv1::Length::kQuarter, 64 - 31, kv1::kHalfNoteUp + 1, 55},
      {kv1::Clef::kTrebleOctave, 0, 0, kv1::Length::kWhole, 52 - 31, kv1::kWholeNoteLow, 55},
      {kv1::Clef::kBass, 0, 0, kv1::Length::kThirtySecond, 43 - 31, kv1::kThirtySecondNoteUp, 55},
      // The middle line takes the stem down and the head high.
      {kv1::Clef::kTreble, 0, 4, kv1::Length::kHalf, 71 - 31, kv1::kHalfNoteDown, 65},
      {kv1::Clef::kTreble, 0, 4, kv1::Length::kWhole, 71 - 31, kv1::kWholeNoteHigh, 65},
      {kv1::Clef::kTreble, 0, 3, kv1::Length::kTriplet, 69 - 31, kv1::kHalfNoteUp + 1, 40},
      // Key signatures: F sharp in one sharp (key 8), B flat in one flat.
      {kv1::Clef::kTreble, 8, 8, kv1::Length::kEighth, 78 - 31, kv1::kHalfNoteDown + 2, 45},
      {kv1::Clef::kTreble, 1, 4, kv1::Length::kSixteenth, 70 - 31, kv1::kHalfNoteDown + 3, 65},
  };
  for (const Case& c : cases) {
    // The table counts steps from the bottom line, as the stem and the height do. Pitch needs the
    // absolute step, and its remainder by 7 picks the note name that the key may alter.
    const int step = kv1::BottomLineStep(c.clef) + c.step;
    EXPECT_EQ(kv1::PitchIndexOf(step, kv1::KeyAlter(c.key, step % 7)), c.pitch) << c.step;
    EXPECT_EQ(kv1::NoteCode(c.length, kv1::StemDown(c.step)), c.code) << c.step;
    // Each step up takes 5 from y, and a high head adds 30: step 3 gives 55 - 15 = 40, step 4
    // gives 55 - 20 + 30 = 65.
    EXPECT_EQ(kv1::NoteY(kv1::StaffTopY(1), c.step), c.y) << c.step;
  }
  EXPECT_EQ(kv1::RestCode(kv1::Length::kWhole), kv1::kWholeRest);
  EXPECT_EQ(kv1::RestCode(kv1::Length::kThirtySecond), kv1::kThirtySecondRest);
  EXPECT_EQ(kv1::TicksOf(kv1::Length::kQuarter, 120), 145);
  // A thirty-second note is an eighth of a beat; a triplet's quarter two thirds.
  EXPECT_EQ(kv1::TicksOf(kv1::Length::kThirtySecond, 120), 145 / 8);
  // Two thirds of 145 is 96.67, so this length is rounded, not cut.
  EXPECT_EQ(kv1::TicksOf(kv1::Length::kTriplet, 120), 97);
}

TEST(Kv1ScoreLayout, AStaffThatRunsOffThePageOrAPitchPastTheTablesIsRefused) {
  kv1::ScoreWriter writer(120);
  kv1::StaffScore full{kv1::Clef::kTreble, 0, {}, ""};
  for (int i = 0; i < 14; ++i) full.items.push_back(kv1::NoteItem(0, kv1::Length::kQuarter));
  EXPECT_THROW(writer.staff(1, 1, full), std::out_of_range);
  // Twenty steps below G2 is MIDI key 9, and 9 - 31 gives a negative pitch index.
  kv1::StaffScore low{kv1::Clef::kBass, 0, {kv1::NoteItem(-20, kv1::Length::kQuarter)}, ""};
  EXPECT_THROW(writer.staff(1, 2, low), std::out_of_range);
}

}  // namespace
