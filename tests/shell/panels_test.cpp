#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/menu_pointer.h"
#include "pc/services/conio.h"
#include "pc/services/far_heap.h"
#include "shell/boxes.h"
#include "shell/features_menu.h"
#include "shell/info_panels.h"
#include "shell/panel.h"
#include "shell/startup.h"
#include "support/screen_fixture.h"

namespace {

using testing_support::Box;
using testing_support::CapturedStdout;
using testing_support::Extended;
using testing_support::kDownKey;
using testing_support::kEnterKey;
using testing_support::kEscapeKey;
using testing_support::Key;
using testing_support::kUpKey;
using testing_support::OutOfKeys;
using testing_support::Screen;
using testing_support::ScreenTest;

// The program's screen as start-up leaves it, with the glyph cache built and
// a busy picture in every colour over the whole screen, so that a panel that
// puts back anything less than every pixel shows.
class PanelTest : public ScreenTest {
 protected:
  explicit PanelTest(std::optional<std::uint64_t> far_heap_bytes = std::nullopt)
      : ScreenTest(far_heap_bytes) {
    BackgroundChoice = 9;
    EXPECT_GT(GfxRegisterFonts("D:\\tessary.fon"), 0);
    GfxSetFont("n2");
    DrawGlyphSheet();
    EXPECT_EQ(BuildGlyphImages(), 0);
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x) {
        if ((x * 7 + y * 3) % 5 == 0) m().vga().set_pixel(x, y, (x / 3 + y / 5) % 16);
      }
    }
    GfxSetColor(15);
    CapturedStdout().clear();
  }
  ~PanelTest() override {
    FreeGlyphImages();
    GfxUnregisterFonts();
  }

  // Runs a panel with the given keys; false (and a failure) when the panel
  // wants more keys than it was given.
  bool run(const std::function<void()>& panel, std::vector<pc::KeyStroke> script) {
    keys().give(std::move(script));
    try {
      panel();
    } catch (const OutOfKeys&) {
      keys().disarm();
      ADD_FAILURE() << "the panel read more keys than the test gave it";
      return false;
    }
    keys().disarm();
    EXPECT_TRUE(keys().all_read()) << "the panel closed before reading every key";
    return true;
  }

  bool glyph_cache_empty() const {
    for (Image image : GlyphCache) {
      if (image != nullptr) return false;
    }
    return true;
  }
};

// --- Boxes ---

class Boxes : public ScreenTest {
 protected:
  Boxes() {
    BackgroundChoice = 9;
    GfxSetColor(15);
  }
};

TEST_F(Boxes, RaisedBoxHasDarkLeftAndBottomAndLightTopAndRightBevels) {
  DrawRaisedBox(505, 5, 130, 30);  // R = 635, B = 35
  EXPECT_EQ(GfxGetColor(), 15);
  // Lines in colour 8: outer frame, inner frame, corner lines.
  for (auto [x, y] : {std::pair{505, 5},
                      {635, 5},
                      {635, 35},
                      {505, 35},
                      {570, 5},
                      {570, 35},
                      {509, 9},
                      {631, 31},
                      {570, 9},
                      {570, 31},
                      {507, 7},
                      {631, 33}}) {
    EXPECT_EQ(pixel(x, y), 8) << x << ", " << y;
  }
  for (int y = 11; y <= 29; ++y) {
    EXPECT_EQ(pixel(507, y), 1) << "left " << y;
    EXPECT_EQ(pixel(633, y), 9) << "right " << y;
  }
  for (int x = 512; x <= 628; ++x) {
    EXPECT_EQ(pixel(x, 7), 9) << "top " << x;
    EXPECT_EQ(pixel(x, 33), 1) << "bottom " << x;
  }
  // The right bevel reaches the bottom edge beside the vertical corner line.
  EXPECT_EQ(pixel(633, 33), 9);
  EXPECT_EQ(pixel(634, 34), 9);
  // The face is left as it was.
  EXPECT_EQ(lit_in(510, 10, 630, 30), 0);
  // Nothing outside the box.
  EXPECT_EQ(bounds_in(0, 0, 639, 479), (Box{505, 5, 635, 35}));
}

TEST_F(Boxes, QuitBoxBottomBevelIsFilledFromItsSeed) {
  DrawRaisedBox(125, 205, 355, 70);  // bottom seed (193, 273)
  for (int x = 132; x <= 473; ++x) EXPECT_EQ(pixel(x, 273), 1) << x;
  for (int x = 132; x <= 473; ++x) EXPECT_EQ(pixel(x, 207), 9) << x;
}

TEST_F(Boxes, PressedBoxHasDarkLeftTopAndRightBevels) {
  DrawPressedBox(505, 5, 130, 30);
  EXPECT_EQ(GfxGetColor(), 15);
  EXPECT_EQ(pixel(507, 20), 1);
  EXPECT_EQ(pixel(570, 7), 1);
  EXPECT_EQ(pixel(633, 20), 1);
  EXPECT_EQ(pixel(633, 33), 8);  // the diagonal corner line from (R, B)
  EXPECT_EQ(pixel(570, 33), 0);  // the bottom bevel is not filled
}

// --- Every panel puts the screen back ---

struct PanelCase {
  const char* name;
  std::function<void()> open;
  std::vector<pc::KeyStroke> keys;
};

void Menu() { FeaturesMenu(); }
void Help() { HelpPanel(); }
void About() { AboutPanel(); }
void Quit() { ConfirmQuit(); }

const std::vector<PanelCase>& PanelCases() {
  static const std::vector<PanelCase> cases = {
      {"menu, Escape", Menu, {kEscapeKey}},
      {"menu, extended key 27", Menu, {Extended(27)}},
      {"menu, ignored keys",
       Menu,
       {Key('a'), Key('7'), Key(' '), Extended(0x49), Extended(0x51), Extended(0x4B),
        Extended(0x4D), kEscapeKey}},
      {"menu, moving", Menu, {kDownKey, kDownKey, kUpKey, kDownKey, kEscapeKey}},
      {"menu, Enter on PLAY", Menu, {kDownKey, kDownKey, kEnterKey}},
      {"menu, HELP", Menu, {kDownKey, kEnterKey, kEscapeKey}},
      {"menu, ABOUT",
       Menu,
       {kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kDownKey, kEnterKey, Key('x')}},
      {"help, Escape", Help, {kEscapeKey}},
      {"help, extended key 27", Help, {Extended(27)}},
      {"help, ignored keys", Help, {kEnterKey, Key(' '), Key('q'), Extended(0x48), kEscapeKey}},
      {"about, a letter", About, {Key('q')}},
      {"about, Escape", About, {kEscapeKey}},
      {"quit, no", Quit, {Key('n')}},
      {"quit, yes", Quit, {Key('y')}},
  };
  return cases;
}

TEST_F(PanelTest, EveryPanelLeavesTheScreenAsItWas) {
  for (const PanelCase& c : PanelCases()) {
    SCOPED_TRACE(c.name);
    const Screen before = screen();
    const auto heap_before = m().far_heap().bytes_in_use();
    const float pointer_x = MenuPointerX = 123;
    const float pointer_y = MenuPointerY = 45;
    if (!run(c.open, c.keys)) continue;
    EXPECT_TRUE(screen() == before);
    EXPECT_EQ(m().far_heap().bytes_in_use(), heap_before);  // the saved area released
    EXPECT_EQ(CapturedStdout(), "");
    EXPECT_EQ(MenuPointerX, pointer_x);
    EXPECT_EQ(MenuPointerY, pointer_y);
    EXPECT_EQ(GfxGetColor(), 15);
    EXPECT_TRUE(m().keyboard().empty());
    EXPECT_FALSE(m().keyboard().console_pending_scan.has_value());
    EXPECT_EQ(MenuSavedRegion, nullptr);
    EXPECT_EQ(HelpSavedRegion, nullptr);
    EXPECT_EQ(DialogSavedRegion, nullptr);
    EXPECT_EQ(QuitSavedRegion, nullptr);
  }
}

// --- FEATURES menu ---

// The pointer image (DrawPointer's vertical edge) for pointer y, on a box face.
bool PointerShownAt(const Screen& s, int pointer_y) {
  for (int y = pointer_y + 1; y <= pointer_y + 10; ++y) {
    if (s[y * pc::kScreenWidth + 517] != 15) return false;
  }
  return true;
}

TEST_F(PanelTest, MenuShowsItsBoxesTextsAndPointer) {
  ASSERT_TRUE(run(Menu, {kEscapeKey}));
  const Screen& shown = keys().screens().at(0);
  const auto at = [&](int x, int y) { return shown[y * pc::kScreenWidth + x]; };
  for (int i = 0; i <= 7; ++i) {
    EXPECT_EQ(at(505, 5 + 35 * i), 8) << i;
    EXPECT_EQ(at(507, 20 + 35 * i), 1) << i;
    EXPECT_EQ(at(570, 7 + 35 * i), 9) << i;
  }
  // "FEATURES" in colour 12, the items in colour 15.
  const auto count = [&](int y1, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = 520; x <= 628; ++x) n += at(x, y) == colour ? 1 : 0;
    }
    return n;
  };
  EXPECT_GT(count(9, 30, 12), 20);
  EXPECT_EQ(count(9, 30, 15), 0);
  for (int i = 1; i <= 7; ++i) EXPECT_GT(count(44 + 35 * (i - 1), 65 + 35 * (i - 1), 15), 10) << i;
  EXPECT_TRUE(PointerShownAt(shown, 52));
  // Outside the saved area nothing changed; inside the cleared inside shows.
  EXPECT_EQ(at(497, 150), 0);
}

TEST_F(PanelTest, PointerKeepsToTheSevenItems) {
  std::vector<pc::KeyStroke> script = {kUpKey};
  for (int i = 0; i < 7; ++i) script.push_back(kDownKey);
  script.push_back(kEscapeKey);
  ASSERT_TRUE(run(Menu, script));
  const auto& s = keys().screens();
  ASSERT_EQ(s.size(), 9u);
  EXPECT_TRUE(PointerShownAt(s[0], 52));
  EXPECT_TRUE(s[1] == s[0]);  // Up on OPEN does nothing
  for (int i = 1; i <= 7; ++i) {
    EXPECT_TRUE(PointerShownAt(s[i], 52 + 35 * (i - 1))) << i;
    for (int j = 1; j <= 7; ++j) {
      if (j != i) {
        EXPECT_FALSE(PointerShownAt(s[i], 52 + 35 * (j - 1))) << i << " " << j;
      }
    }
  }
  EXPECT_TRUE(s[8] == s[7]);  // Down on ABOUT does nothing
}

TEST_F(PanelTest, EnterClosesTheMenuBeforeTheItemOpens) {
  const Screen before = screen();
  ASSERT_TRUE(run(Menu, {kDownKey, kEnterKey, kEscapeKey}));
  // While HELP waits for its Escape the menu's area is back as it was.
  const Screen& during_help = keys().screens().at(2);
  for (int y = 0; y <= 295; ++y) {
    for (int x = 475; x <= 639; ++x) {
      ASSERT_EQ(during_help[y * 640 + x], before[y * 640 + x]) << x << ", " << y;
    }
  }
  EXPECT_EQ(during_help[45 * 640 + 200], 15);  // the help frame
}

// --- HELP and ABOUT ---

TEST_F(PanelTest, HelpShowsItsFrameAndTexts) {
  ASSERT_TRUE(run(Help, {kEscapeKey}));
  const Screen& shown = keys().screens().at(0);
  const auto at = [&](int x, int y) { return shown[y * pc::kScreenWidth + x]; };
  for (int x = 85; x <= 410; ++x) {
    EXPECT_EQ(at(x, 45), 15);
    EXPECT_EQ(at(x, 390), 15);
  }
  // Inside the inside and off the texts' rows, everything was cleared.
  for (int x = 86; x <= 409; ++x) EXPECT_EQ(at(x, 60), 0) << x;
  int lit = 0;
  for (int y = 70; y <= 90; ++y) {
    for (int x = 90; x <= 409; ++x) lit += at(x, y) == 15 ? 1 : 0;
  }
  EXPECT_GT(lit, 100);
  // The rim between the saved area and the inside is untouched.
  EXPECT_TRUE(std::equal(shown.begin() + 36 * 640 + 75, shown.begin() + 36 * 640 + 80,
                         screen().begin() + 36 * 640 + 75));
}

TEST_F(PanelTest, AboutLeavesAnExtendedKeysSecondCodeForTheMainLoop) {
  ASSERT_TRUE(run(About, {Extended(0x3B)}));
  EXPECT_EQ(pc::ConsoleKeyWaiting(), 1);
  EXPECT_EQ(pc::ConsoleReadKey(), 0x3B);
}

TEST_F(PanelTest, AboutFromTheMenuLeavesTheSecondCodeToo) {
  std::vector<pc::KeyStroke> script(6, kDownKey);
  script.push_back(kEnterKey);
  script.push_back(Extended(0x51));
  ASSERT_TRUE(run(Menu, script));
  EXPECT_EQ(pc::ConsoleReadKey(), 0x51);
}

// --- The quit question ---

TEST_F(PanelTest, QuitAnswers) {
  struct Answer {
    pc::KeyStroke key;
    std::int16_t result;
  };
  for (const Answer& a : {Answer{Key('y'), 27}, Answer{Key('Y'), 27}, Answer{kEnterKey, 27},
                          Answer{Key('n'), 0}, Answer{Key('N'), 0}, Answer{Key(' '), 0},
                          Answer{kEscapeKey, 0}, Answer{Key('9'), 0}, Answer{Key('z'), 0}}) {
    std::int16_t result = -1;
    ASSERT_TRUE(run([&] { result = ConfirmQuit(); }, {a.key}));
    EXPECT_EQ(result, a.result) << int{a.key.code};
  }
}

TEST_F(PanelTest, QuitOnAnExtendedKeyAnswersNoAndLeavesItsSecondCode) {
  std::int16_t result = -1;
  ASSERT_TRUE(run([&] { result = ConfirmQuit(); }, {Extended(0x15)}));  // Alt-Y
  EXPECT_EQ(result, 0);
  EXPECT_EQ(pc::ConsoleReadKey(), 0x15);
}

TEST_F(PanelTest, QuitShowsItsQuestionInARaisedBox) {
  ASSERT_TRUE(run(Quit, {Key('n')}));
  const Screen& shown = keys().screens().at(0);
  const auto at = [&](int x, int y) { return shown[y * pc::kScreenWidth + x]; };
  EXPECT_EQ(at(125, 205), 8);
  EXPECT_EQ(at(127, 240), 1);
  EXPECT_EQ(at(300, 207), 9);
  int lit = 0;
  for (int y = 215; y <= 260; ++y) {
    for (int x = 160; x <= 460; ++x) lit += at(x, y) == 15 ? 1 : 0;
  }
  EXPECT_GT(lit, 100);
}

// --- A panel that cannot save the screen under it ---

class PanelOutOfMemory : public PanelTest {
 protected:
  PanelOutOfMemory() : PanelTest(std::uint64_t{1} << 20) {}
  // Takes all the far heap has left, so the next capture fails.
  void fill_heap() {
    for (std::size_t block = 4096; block >= 1; block /= 2) {
      while (void* p = pc::FarAlloc(block)) filler_.push_back(p);
    }
  }
  ~PanelOutOfMemory() override {
    for (void* p : filler_) pc::FarFree(p);
  }

 private:
  std::vector<void*> filler_;
};

TEST_F(PanelOutOfMemory, PanelWritesItsMessageReleasesTheCacheWorksAndLeavesTheInsideCleared) {
  struct Case {
    const char* name;
    std::function<void()> open;
    std::vector<pc::KeyStroke> keys;
    const char* message;
    Box inside;
    int mark_x, mark_y, mark_colour;  // a pixel of its frame
  };
  const std::vector<Case> cases = {
      {"menu",
       Menu,
       {kDownKey, kUpKey, kEscapeKey},
       "\nNot enough memory.",
       {495, 2, 636, 292},
       505,
       5,
       8},
      {"help",
       Help,
       {Key('a'), kEscapeKey},
       "\nNot enough memory.",
       {80, 40, 415, 395},
       200,
       45,
       15},
      {"about", About, {Key('a')}, "\nNot enough memory.", {80, 40, 415, 395}, 200, 390, 15},
      {"quit",
       Quit,
       {Key('n')},
       "\nERROR 3: Not enough memory.",
       {122, 202, 483, 278},
       125,
       205,
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_heap();
    CapturedStdout().clear();
    ASSERT_TRUE(run(c.open, c.keys));
    EXPECT_EQ(CapturedStdout(), c.message);
    EXPECT_TRUE(glyph_cache_empty());
    // The panel was shown and worked: its frame is on the screen it waited on.
    const Screen& shown = keys().screens().back();
    EXPECT_EQ(shown[c.mark_y * pc::kScreenWidth + c.mark_x], c.mark_colour);
    EXPECT_EQ(lit_in(c.inside.x1, c.inside.y1, c.inside.x2, c.inside.y2), 0);
    // Outside the saved area the picture is as it was.
    EXPECT_NE(lit_in(0, 300, 70, 479), 0);
  }
}

}  // namespace
