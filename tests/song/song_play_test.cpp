// The playback engine on a virtual PC of the test's own: the marks it places,
// what it returns, and the speaker as it hears it.

#include "song/song_play.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/page_render.h"
#include "display/scaled.h"
#include "pc/machine.h"
#include "pc/services/conio.h"
#include "pc/services/far_heap.h"
#include "shell/shell_reset.h"
#include "song/song_model.h"
#include "sound/note_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"
#include "support/song_fixture.h"

namespace {

constexpr pc::Cycles kTick = pc::kFastTickCycles;

struct Sounded {
  std::uint32_t divisor = 0;
  pc::Cycles on = 0;
  pc::Cycles off = 0;
  long ticks() const { return static_cast<long>((off - on + kTick / 2) / kTick); }
};

// The speaker's gate as the devices report it: one entry per tone.
class SpeakerLog final : public pc::SoundEventSink {
 public:
  void speaker_changed(pc::Cycles t, const pc::SpeakerState& s) override {
    const bool sounding = s.enabled && s.counting;
    if (sounding && !open_) notes.push_back({s.divisor, t, 0});
    if (!sounding && open_) notes.back().off = t;
    open_ = sounding;
  }
  void opl_write(pc::Cycles, std::uint8_t, std::uint8_t) override {}
  bool open() const { return open_; }
  std::vector<Sounded> notes;

 private:
  bool open_ = false;
};

// Presses a key the first time a condition holds at a keyboard poll.
class KeyWhen final : public pc::InputSource {
 public:
  std::function<bool()> when;
  pc::KeyStroke key{};
  bool pressed = false;
  void poll(pc::InputContext& ctx, bool at_keyboard) override {
    if (pressed || !at_keyboard || !when || !when()) return;
    ctx.press_key(key);
    pressed = true;
  }
  std::optional<pc::Cycles> next_due(const pc::InputContext&) const override {
    return std::nullopt;
  }
};

class SongPlayTest : public ::testing::Test {
 protected:
  SongPlayTest() : machine_(Config(), Host()) {
    ResetProgram();
    std::strcpy(SongPath, "TEST.KV1");
    song_testing::PrepareProgramScreen();
    FillPitchTables();
    TimerInstall();
    // The new rate starts when the BIOS's last long count has run out.
    TimerSetCountdown(2);
    while (TimerGetCountdown() > 0) pc::ConsoleKeyWaiting();
    OutputDevice = 1;
  }
  ~SongPlayTest() override {
    SongClear();
    FreeGlyphImages();
    if (SongScratch != nullptr) pc::FarFree(SongScratch);
    SongScratch = nullptr;
    OutputDevice = 0;
    TimerDriver = TimerDriverState{};
  }

  // Creates the list with its sentinels, then the elements in order.
  std::vector<SongElement*> song(const std::vector<SongElement>& records) {
    SongElement head;
    SongInsert(&head, nullptr);
    std::vector<SongElement*> placed;
    for (const SongElement& r : records) placed.push_back(SongInsert(&r, SongHead));
    return placed;
  }

  std::vector<std::uint8_t> screen() const {
    const std::uint8_t* p = machine_.vga().pixels();
    return {p, p + pc::kScreenWidth * pc::kScreenHeight};
  }
  pc::Machine& m() { return machine_; }
  SpeakerLog sound_;
  KeyWhen keys_;

 private:
  static pc::MachineConfig Config() {
    pc::MachineConfig cfg;
    cfg.drives[3] = std::filesystem::path(KIVOPLAY_BUILD_DIR);
    return cfg;
  }
  pc::MachineHost Host() {
    pc::MachineHost host;
    host.sound = &sound_;
    host.inputs = {&keys_};
    host.write_stdout = [](std::string_view) {};
    return host;
  }

  pc::Machine machine_;
};

SongElement El(int page, int staff, int x, int glyph, int ticks, int pitch = 38, int group = 0) {
  SongElement e = song_testing::ElementAt(page, staff, x, 30 + 140 * (staff - 1), glyph);
  e.group = static_cast<std::int16_t>(group);
  e.pitch = static_cast<std::int16_t>(pitch);
  e.ticks = static_cast<std::int16_t>(ticks);
  return e;
}

constexpr int kNote = 53;
constexpr int kRest = 73;
constexpr int kBar = 26;

TEST_F(SongPlayTest, MarksGoOnTheFirstLongestElementOfEachRunOfOneStaff) {
  const auto e = song({
      El(1, 1, 100, kNote, 90),  // 0: staff 1 of page 1 is never marked
      El(1, 2, 100, kNote, 90),  // 1: nor is staff 2
      El(1, 3, 100, kNote, 10),  // 2
      El(1, 3, 120, kRest, 40),  // 3: rests count; the first of two equal wins
      El(1, 3, 140, kNote, 40),  // 4
      El(2, 1, 100, kBar, 0),    // 5: a run of 0 ticks gets no mark
      El(2, 2, 100, kNote, 30),  // 6
      El(2, 3, 100, kNote, 5),   // 7: staff 3 then staff 1 of page 3: two runs
      El(3, 1, 100, kNote, 7),   // 8
  });
  e[7]->mark = 2 * kSongMark + 5;  // left over from an earlier play
  e[4]->mark = kSongMark;
  ClearMarks();
  EXPECT_EQ(e[7]->mark, 5);
  EXPECT_EQ(e[4]->mark, 0);
  PlaceMarks();
  std::vector<int> marked;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (IsMarked(e[i])) marked.push_back(static_cast<int>(i));
  }
  EXPECT_EQ(marked, (std::vector<int>{3, 7, 8}));
  EXPECT_EQ(e[7]->mark, kSongMark + 5);
}

TEST_F(SongPlayTest, WithNoSongItReturnsAtOnceAndDrawsNothing) {
  ScaledMoveTo(0, 0);
  ScaledLineTo(639, 479);
  const auto before = screen();
  const pc::Cycles start = m().clock().now();
  EXPECT_EQ(SongPlay(), 0);
  EXPECT_EQ(screen(), before);
  EXPECT_LT(m().clock().now() - start, kTick);
}

TEST_F(SongPlayTest, AnEmptySongSoundsNothingAndPausesBeforeShowingPageOne) {
  song({});
  CurrentPage = 7;
  const pc::Cycles start = m().clock().now();
  EXPECT_EQ(SongPlay(), 0);
  const double ticks = static_cast<double>(m().clock().now() - start) / kTick;
  EXPECT_NEAR(ticks, 900, 1.5);
  EXPECT_TRUE(sound_.notes.empty());
  EXPECT_EQ(CurrentPage, 1);
  const auto shown = screen();
  GfxClearScreen(kGfxClearScreen);
  ShowPage(1);
  EXPECT_EQ(shown, screen());
}

TEST_F(SongPlayTest, ItReturnsTheLastKeyReadAndOnlyEscapeStopsTheSong) {
  struct Case {
    pc::KeyStroke key;
    std::uint8_t returned;
    std::size_t notes;
  };
  for (const Case c : {Case{{'a', 0x1E}, 'a', 3}, Case{{27, 0x01}, 27, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.returned));
    SongClear();
    song(
        {El(1, 1, 100, kNote, 50, 30), El(1, 1, 120, kNote, 50, 31), El(1, 1, 140, kNote, 50, 32)});
    sound_.notes.clear();
    keys_.pressed = false;
    keys_.key = c.key;
    // Pressed halfway through the first note.
    const pc::Cycles at = m().clock().now() + 25 * kTick;
    keys_.when = [&] { return m().clock().now() >= at; };
    EXPECT_EQ(SongPlay(), c.returned);
    ASSERT_EQ(sound_.notes.size(), c.notes);
    if (c.returned == 27) {
      EXPECT_NEAR(sound_.notes[0].ticks(), 25, 2);
    } else {
      for (const Sounded& n : sound_.notes) EXPECT_EQ(n.ticks(), 49);
    }
  }
}

TEST_F(SongPlayTest, EscapeReadBetweenElementsLetsTheStartedOnePlayInFull) {
  song({El(1, 1, 100, kNote, 30, 30), El(1, 1, 120, kNote, 40, 31), El(1, 1, 140, kNote, 50, 32)});
  // Escape arrives at the first poll after the first note-off: the top of the
  // loop for the second note.
  keys_.key = {27, 0x01};
  keys_.when = [&] { return sound_.notes.size() == 1 && !sound_.open(); };
  EXPECT_EQ(SongPlay(), 27);
  ASSERT_EQ(sound_.notes.size(), 2u);
  EXPECT_EQ(sound_.notes[0].ticks(), 29);
  EXPECT_EQ(sound_.notes[1].ticks(), 39);
  EXPECT_EQ(sound_.notes[1].divisor, PitDivisorTable[31]);
}

TEST_F(SongPlayTest, ATripletCutShortByTheEndOfTheSongLeavesTheSpeakerClosed) {
  // Groups 1, 3 with nothing after: the two notes play, then no third one.
  song({El(1, 1, 100, kNote, 20, 30, 1), El(1, 1, 120, kNote, 20, 31, 3)});
  EXPECT_EQ(SongPlay(), 0);
  ASSERT_EQ(sound_.notes.size(), 2u);
  EXPECT_EQ(sound_.notes[0].ticks(), 19);
  EXPECT_EQ(sound_.notes[1].ticks(), 19);
  EXPECT_FALSE(sound_.open());
}

TEST_F(SongPlayTest, ATripletWhoseSecondNoteIsTheLastElementEndsTheSong) {
  // A staff number from 100 up sorts past the tail sentinel: that element
  // stands after it and is the last of the list.
  const auto placed = song({El(1, 1, 100, kNote, 20, 30, 1), El(1, 120, 120, kNote, 20, 31, 3)});
  ASSERT_EQ(placed[1]->next, nullptr);
  ASSERT_EQ(placed[1]->prev->page, PageLimit + 1);
  EXPECT_EQ(SongPlay(), 0);
  ASSERT_EQ(sound_.notes.size(), 2u);
  EXPECT_EQ(sound_.notes[1].divisor, PitDivisorTable[PitchTableIndex(31)]);
  EXPECT_FALSE(sound_.open());
}

}  // namespace
