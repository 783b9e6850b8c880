/*
 * Checks the doubly linked song list through SongInsert, SongFindBefore, SortKey,
 * HasFollowingStaff and SongClear, all working on the list at SongHead. The first insert into an
 * empty model creates the head and tail sentinels, so most tests begin by inserting a page 0
 * record. Later inserts find their place by sort key and either overwrite an element at the same
 * place or link a new one in front of its equals. A plain vector version of the same rules serves
 * as the yardstick for random records, and a heap with room for three elements forces the
 * out-of-memory paths.
 */
#include "song/song_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/song_fixture.h"

namespace {

using song_testing::CapturedStdout;
using song_testing::SongTest;

SongElement Rec(int page, int staff, int x, int glyph = 53, int y = 0) {
  return song_testing::ElementAt(page, staff, x, y, glyph);
}

// The list from the head as (page, staff, x, glyph), checking every link.
std::vector<std::vector<int>> Walk() {
  std::vector<std::vector<int>> out;
  const SongElement* prev = nullptr;
  // Unlike a walk between the sentinels, this one includes both, so an intact list without
  // elements gives two rows and no list gives none.
  for (const SongElement* e = SongHead; e != nullptr; e = e->next) {
    EXPECT_EQ(e->prev, prev);
    out.push_back({e->page, e->staff, e->x, e->glyph});
    prev = e;
  }
  return out;
}

class SongModelTest : public SongTest {
 protected:
  SongModelTest() : SongTest(song_testing::Headless()) {}
  explicit SongModelTest(std::uint64_t heap) : SongTest(song_testing::Headless(heap)) {}
  // SongHead is null before the first insert, and passing that null is what makes SongInsert build
  // the sentinels.
  SongElement* insert(const SongElement& r) { return SongInsert(&r, SongHead); }
};

// The key is 128 * page + 32 * staff + column, so page 2, staff 3, x 639 gives 256 + 96 + 30 =
// 382. From x 80 on, the cases fit columns 20 wide: 100 and 119 both give 4. Below that the key
// does not grow with x: 38 gives column 2 but 50 gives 0, so an element at x 50 sorts ahead of one
// at x 38.
TEST_F(SongModelTest, SortKeyColumns) {
  struct Case {
    int page, staff, x, key;
  } cases[] = {
      {0, 0, 0, 1},
      {26, 0, 0, 26 * 128 + 1},
      {1, 1, 38, 128 + 32 + 2},
      {1, 1, 80, 128 + 35},
      {1, 1, 100, 128 + 36},
      {1, 1, 119, 128 + 36},
      {2, 3, 639, 256 + 96 + 30},
      {1, 1, 91, 128 + 35},
      {1, 1, 50, 128 + 32},
  };
  for (const Case& c : cases) {
    const SongElement e = Rec(c.page, c.staff, c.x);
    EXPECT_EQ(SortKey(&e), c.key) << c.page << " " << c.staff << " " << c.x;
  }
}

TEST_F(SongModelTest, HeadRecordIntoEmptyModelMakesJustTheSentinels) {
  SongElement* got = insert(Rec(0, 0, 0, 0));
  ASSERT_NE(SongHead, nullptr);
  EXPECT_EQ(got, SongHead);
  EXPECT_EQ(Walk(), (std::vector<std::vector<int>>{{0, 0, 0, 0}, {26, 0, 0, 0}}));
  EXPECT_EQ(SongHead->next->next, nullptr);
}

TEST_F(SongModelTest, EqualPlaceOverwritesAllWordsAndSameColumnReverses) {
  insert(Rec(0, 0, 0, 0));
  SongElement first = Rec(1, 1, 100, 53, 180);
  first.ticks = 145;
  SongElement* a = insert(first);
  SongElement second = Rec(1, 1, 100, 58, 150);
  // Each field set here differs from the first record, so one left out of the overwrite would show
  // below.
  second.tempo = 90;
  second.pitch = 33;
  second.ticks = 72;
  second.group = 2;
  second.extra = 7;
  second.mark = 3;
  // The same address comes back: the element is rewritten in place, and pointers to it stay valid.
  EXPECT_EQ(insert(second), a);
  EXPECT_EQ(a->glyph, 58);
  EXPECT_EQ(a->y, 150);
  EXPECT_EQ(a->ticks, 72);
  EXPECT_EQ(a->tempo, 90);
  EXPECT_EQ(a->pitch, 33);
  EXPECT_EQ(a->group, 2);
  EXPECT_EQ(a->extra, 7);
  EXPECT_EQ(a->mark, 3);

  // x 110 shares column 4 with x 100: the later one stands first.
  insert(Rec(1, 1, 110, 54));
  insert(Rec(1, 1, 105, 55));
  EXPECT_EQ(Walk(),
            (std::vector<std::vector<int>>{
                {0, 0, 0, 0}, {1, 1, 105, 55}, {1, 1, 110, 54}, {1, 1, 100, 58}, {26, 0, 0, 0}}));
  // An equal place further on than the element right after the found one is
  // not looked at: a second element at x 100 goes in.
  insert(Rec(1, 1, 100, 60));
  EXPECT_EQ(Walk().size(), 6u);
}

TEST_F(SongModelTest, PageTwentyFiveIsStoredAndTwentySixIsNot) {
  insert(Rec(0, 0, 0, 0));
  EXPECT_NE(insert(Rec(25, 3, 600)), nullptr);
  // Page 26 belongs to the tail. Records from there on are refused with null and leave the list
  // unchanged.
  EXPECT_EQ(insert(Rec(26, 1, 100)), nullptr);
  EXPECT_EQ(insert(Rec(27, 0, 0)), nullptr);
  EXPECT_EQ(Walk(), (std::vector<std::vector<int>>{{0, 0, 0, 0}, {25, 3, 600, 53}, {26, 0, 0, 0}}));
}

TEST_F(SongModelTest, HasFollowingStaff) {
  insert(Rec(0, 0, 0, 0));
  SongElement* p1s1 = insert(Rec(1, 1, 100));
  SongElement* p1s2 = insert(Rec(1, 2, 100));
  SongElement* p1s3 = insert(Rec(1, 3, 100));
  SongElement* p2s1 = insert(Rec(2, 1, 100));
  SongElement* p3s1 = insert(Rec(3, 1, 200));
  EXPECT_EQ(HasFollowingStaff(p1s1), 1);
  EXPECT_EQ(HasFollowingStaff(p1s2), 1);
  EXPECT_EQ(HasFollowingStaff(p1s3), 1);  // staff 1 of the next page follows
  // Staff 1 of pages 2 and 3 is walked over as one run, reaching the tail.
  EXPECT_EQ(HasFollowingStaff(p2s1), 0);
  EXPECT_EQ(HasFollowingStaff(p3s1), 0);
  // Five elements were inserted, so six steps from the head reach the tail.
  EXPECT_EQ(HasFollowingStaff(SongHead->next->next->next->next->next->next), 0);  // the tail
}

TEST_F(SongModelTest, ClearLeavesNoListAndFindsNothing) {
  insert(Rec(0, 0, 0, 0));
  insert(Rec(1, 1, 100));
  SongClear();
  EXPECT_EQ(SongHead, nullptr);
  const SongElement key = Rec(1, 1, 100);
  EXPECT_EQ(SongFindBefore(&key, SongHead), nullptr);
  SongClear();  // no list: nothing to do
  // Zero bytes in use means the sentinels were freed along with the elements.
  EXPECT_EQ(m().far_heap().bytes_in_use(), 0u);
}

TEST_F(SongModelTest, StaffLookupOfTheRenderer) {
  insert(Rec(0, 0, 0, 0));
  SongElement* clef = insert(Rec(1, 2, 0, 1));
  insert(Rec(1, 2, 300));
  SongElement* last = insert(Rec(1, 2, 500));
  insert(Rec(1, 3, 0, 3));
  // x 0 gives column 1, ahead of the staff's other elements here, so the lookup lands just before
  // the staff. The staff then runs from that result's next element to the result for the following
  // staff.
  SongElement key = Rec(1, 2, 0);
  EXPECT_EQ(SongFindBefore(&key, SongHead)->next, clef);
  key.staff = 3;
  EXPECT_EQ(SongFindBefore(&key, SongHead), last);
  key = Rec(2, 1, 0);  // an empty staff: both ends are the same element
  SongElement* a = SongFindBefore(&key, SongHead);
  key.staff = 2;
  EXPECT_EQ(SongFindBefore(&key, SongHead), a);
}

// The list as the plain walk from the head builds it, kept in a vector.
struct ReferenceList {
  std::vector<SongElement> items;  // items[0] is the head sentinel

  // Returns the index of the last item before the first key that is not smaller than the wanted
  // one. Stopping at an equal key is what puts a new record in front of its equals. As c starts at
  // 0, a key of 0 or less never enters the loop and gives index 0, the head.
  std::size_t find_before(const SongElement& key) const {
    const std::int16_t k = SortKey(&key);
    std::int16_t c = 0;
    std::size_t e = 0;
    while (c < k) {
      if (e + 1 == items.size()) break;
      c = SortKey(&items[e + 1]);
      if (c < k) ++e;
    }
    return e;
  }
  void insert(const SongElement& r) {
    // Pages past the limit are dropped, as SongInsert does, so the tail keeps its place.
    if (r.page > PageLimit) return;
    const std::size_t p = find_before(r);
    // Only the item right after the found place is compared; an equal one further on stays, and a
    // duplicate goes in.
    if (p + 1 < items.size() && items[p + 1].page == r.page && items[p + 1].staff == r.staff &&
        items[p + 1].x == r.x) {
      items[p + 1] = r;
    } else {
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(p + 1), r);
    }
  }
};

// Whatever the records (junk included), the list and every lookup are the
// plain walk's.
TEST_F(SongModelTest, LookupsMatchThePlainWalkForAnyRecords) {
  std::mt19937 random(1234);
  for (int round = 0; round < 4; ++round) {
    SongClear();
    insert(Rec(0, 0, 0, 0));
    ReferenceList ref;
    ref.items = {Rec(0, 0, 0, 0), Rec(26, 0, 0, 0)};
    // Rec gives glyph 53 by default, but real sentinels carry 0, and the final comparison includes
    // glyphs.
    ref.items[1].glyph = 0;
    ref.items[0].glyph = 0;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int i = 0; i < 3000; ++i) {
      SongElement r;
      // The first two rounds draw places that a song can hold, with x 0 about once in seven. The
      // other two go outside: negative pages give keys below the head's, and pages above 25 are
      // refused.
      if (round < 2) {
        r = Rec(pick(1, 25), pick(1, 3), pick(0, 6) == 0 ? 0 : pick(91, 639), pick(1, 99));
      } else {
        r = Rec(pick(-40, 30), pick(-5, 8), pick(-200, 700), pick(1, 99));
      }
      insert(r);
      ref.insert(r);
      // Lookups are compared while the list is still growing, after every 97th insert, and not
      // just on the finished list.
      if (i % 97 == 0) {
        const SongElement key = Rec(pick(-3, 27), pick(-1, 4), pick(0, 640));
        const SongElement* got = SongFindBefore(&key, SongHead);
        std::size_t index = 0;
        // The two lists hold separate elements, so the results are compared by position instead of
        // by address.
        for (const SongElement* e = SongHead; e != got; e = e->next) ++index;
        EXPECT_EQ(index, ref.find_before(key)) << round << " " << i;
      }
    }
    std::vector<std::vector<int>> want;
    for (const SongElement& e : ref.items) want.push_back({e.page, e.staff, e.x, e.glyph});
    EXPECT_EQ(Walk(), want) << round;
  }
}

class SongModelMemoryTest : public SongModelTest {
 protected:
  // Room for three elements; the 5 bytes left over are too few for a fourth.
  SongModelMemoryTest() : SongModelTest(3 * pc::FarHeap::cost_of(sizeof(SongElement)) + 5) {}
};

TEST_F(SongModelMemoryTest, OutOfMemoryWritesItsMessageAndLinksNothing) {
  insert(Rec(0, 0, 0, 0));  // two sentinels; the record itself is given back
  EXPECT_NE(insert(Rec(1, 1, 100)), nullptr);
  // The two sentinels and x 100 hold all three blocks, so this insert fails and the list must stay
  // at three.
  EXPECT_EQ(insert(Rec(1, 1, 200)), nullptr);
  EXPECT_EQ(CapturedStdout(), "\n Out of memory.");
  EXPECT_EQ(Walk().size(), 3u);

  // With room for one block only the head sentinel cannot be had.
  SongClear();
  CapturedStdout().clear();
  // After the clear all three blocks are free again, and the two taken here leave one. The message
  // then differs from the one for a failed element.
  void* hog = pc::FarAlloc(sizeof(SongElement));
  void* hog2 = pc::FarAlloc(sizeof(SongElement));
  EXPECT_EQ(insert(Rec(0, 0, 0, 0)), nullptr);
  EXPECT_EQ(SongHead, nullptr);
  EXPECT_EQ(CapturedStdout(), "ERROR 9: Out of memory.");
  pc::FarFree(hog);
  pc::FarFree(hog2);
}

TEST_F(SongModelTest, LyricsClearBlanksEveryLine) {
  for (auto& line : LyricLines) std::memset(line, 'a', sizeof line);
  LyricsClear();
  for (const auto& line : LyricLines) {
    EXPECT_STREQ(line, " ");
    EXPECT_EQ(line[2], 'a');  // past the NUL nothing changes
  }
}

}  // namespace
