// CONFIGURE left without a choice gives back the menu pointer it borrowed,
// which no screen shows.
#include "shell/configure.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/menu_pointer.h"
#include "shell/features_menu.h"
#include "sound/note_output.h"
#include "support/screen_fixture.h"

namespace {

using testing_support::Extended;
using testing_support::kDownKey;
using testing_support::kEscapeKey;
using testing_support::kUpKey;

class ConfigureLeftTest : public testing_support::ScreenTest {
 protected:
  // The font is registered before it is selected. EXPECT is used because gtest's ASSERT macros
  // return from the function, which a constructor does not allow.
  ConfigureLeftTest() {
    EXPECT_GT(GfxRegisterFonts("D:\\tessary.fon"), 0);
    GfxSetFont("n2");
    DrawGlyphSheet();
    EXPECT_EQ(BuildGlyphImages(), 0);
  }
  ~ConfigureLeftTest() override {
    FreeGlyphImages();
    GfxUnregisterFonts();
    // OutputDevice is a global that the test sets to 2, so it is reset here to keep that from
    // reaching later tests in the same process.
    OutputDevice = 0;
  }
};

TEST_F(ConfigureLeftTest, EscapeGivesThePointerBackAndKeepsTheDevice) {
  // Escape at once, Escape after moving, and extended key 27 must all leave without choosing.
  const std::vector<std::vector<pc::KeyStroke>> scripts = {
      {kEscapeKey}, {kDownKey, kDownKey, kEscapeKey}, {kUpKey, kDownKey, Extended(27)}};
  for (const auto& script : scripts) {
    MenuPointerX = 123;
    MenuPointerY = 45;
    OutputDevice = 2;
    const auto before = screen();
    keys().give(script);
    ConfigureDevice();
    keys().disarm();
    EXPECT_TRUE(keys().all_read());
    EXPECT_EQ(MenuPointerX, 123);
    EXPECT_EQ(MenuPointerY, 45);
    EXPECT_EQ(OutputDevice, 2);
    // Compared inside EXPECT_TRUE so that a failure does not print both whole screens.
    EXPECT_TRUE(screen() == before);
  }
}

}  // namespace
