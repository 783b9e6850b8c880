/*
 * Each test feeds printer bytes to an interpreter and checks where the paper and head end up,
 * which dots lie on the current sheet and which sheets were ejected. Most tests run a table of
 * streams, with a new interpreter for each case so that no spacing, position or half-read command
 * leaks into the next. Dots gather on the current sheet until a form feed or the bottom edge
 * ejects it, and take_ejected then hands over the waiting sheets and empties the queue. Positions
 * are whole paper units compared for equality, so the fractions of an inch must divide without
 * loss. The last test feeds pseudo-random bytes and checks only bounds and recovery.
 */
#include "peripherals/printer/escp_interpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace peripherals {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Dot.
// Elsewhere a failed comparison would print raw bytes instead of coordinates.
void PrintTo(const Dot& dot, std::ostream* out) {
  *out << "(" << dot.x_units << ", " << dot.y_units << ")";
}
}  // namespace peripherals

namespace {

using Bytes = std::vector<std::uint8_t>;
using peripherals::Dot;
using peripherals::EscpInterpreter;
using peripherals::PaperSize;
using peripherals::PinPitch;
using peripherals::VirtualPrinterOptions;

// An int constant may stand in a braced Bytes list because its value is known at compile time and
// fits a byte; a plain int variable would be a narrowing error.
constexpr int ESC = 0x1B;
constexpr std::int32_t kInch = peripherals::kPaperUnitsPerInch;
// The band pitch check below, 8 * 35 == 14 * k216th, holds only when this is 20 units.
constexpr std::int32_t k216th = kInch / 216;
constexpr std::int32_t k120th = kInch / 120;

// The set-up string the score printer sends before its first band.
const Bytes kSetUp = {0x00, ESC, '[', '\\', 4, 0, 0, 0, 0xD8, 0, ESC, '3', 1, ESC, 'n', 2};

// Braced parts become byte lists, so {0} is one zero byte and {2, 0} is two bytes, not a size and
// a fill value.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Parentheses pick the count-and-value constructor; braces would ask for a list of two bytes.
Bytes Repeat(int count, std::uint8_t byte) { return Bytes(static_cast<std::size_t>(count), byte); }

// The interpreter keeps its state between bytes, so a later Feed goes on from the position,
// spacing and sheet the earlier one left.
void Feed(EscpInterpreter& printer, const Bytes& bytes) {
  for (const std::uint8_t b : bytes) printer.feed(b);
}

TEST(EscpInterpreter, PaperAdvancesByTheLineSpacingInForce) {
  struct Case {
    const char* name;
    Bytes stream;
    std::int32_t y_units;
  };
  const Case cases[] = {
      {"power-on spacing is 1/6 inch", {0x0A}, kInch / 6},
      {"ESC 3 n is n/216 inch", {ESC, '3', 14, 0x0D, 0x0A}, 14 * k216th},
      {"two lines of 214/216", {ESC, '3', 0xD6, 0x0D, 0x0A, 0x0D, 0x0A}, 428 * k216th},
      {"ESC A n is n/72 inch", {ESC, 'A', 12, 0x0A}, kInch / 6},
      {"ESC 0 is 1/8 inch", {ESC, '0', 0x0A}, kInch / 8},
      {"ESC 1 is 7/72 inch", {ESC, '1', 0x0A}, kInch * 7 / 72},
      {"ESC 2 is 1/6 inch", {ESC, '3', 5, ESC, '2', 0x0A}, kInch / 6},
      {"ESC @ restores 1/6 inch", {ESC, '3', 14, ESC, '@', 0x0A}, kInch / 6},
      {"the set-up string keeps 1/216", Cat({kSetUp, {ESC, '3', 44, 0x0A}}), 44 * k216th},
      {"the set-up string's own spacing", Cat({kSetUp, {0x0A, 0x0A}}), 2 * k216th},
      {"ESC [ \\ sets 1/180, high byte first",
       {ESC, '[', '\\', 4, 0, 0, 0, 0, 180, ESC, '3', 18, 0x0A},
       kInch / 10},
      {"ESC [ \\ sets 1/180, low byte first",
       {ESC, '[', '\\', 4, 0, 0, 0, 180, 0, ESC, '3', 18, 0x0A},
       kInch / 10},
      {"ESC [ \\ with a unit no printer offers",
       {ESC, '[', '\\', 4, 0, 0, 0, 0, 100, ESC, '3', 18, 0x0A},
       18 * k216th},
      {"ESC J moves at once", {ESC, 'J', 30}, 30 * k216th},
      {"ESC j moves back", {ESC, 'J', 30, ESC, 'j', 10}, 20 * k216th},
      {"ESC j stops at the top", {ESC, 'j', 10}, 0},
      {"ESC f 1 n skips n lines", {ESC, '3', 10, ESC, 'f', 1, 3}, 30 * k216th},
      {"a 3 in the parameter is no command", {ESC, 'J', '3', ESC, 'j', '3'}, 0},
  };
  for (const Case& c : cases) {
    // Empty options mean Letter paper and the band pin pitch, as the bottom-edge case further down
    // relies on.
    EscpInterpreter printer({});
    Feed(printer, c.stream);
    EXPECT_EQ(printer.y_units(), c.y_units) << c.name;
    // All the moves here are far shorter than a sheet, so an ejected one would mean a misread
    // parameter.
    EXPECT_TRUE(printer.take_ejected().empty()) << c.name;
  }
}

TEST(EscpInterpreter, BitImageColumnsStrikeTheirPinsWithBit7AtTheTop) {
  // One line feed puts the image below the top edge, so the row offset is tested too. The count 3,
  // 0 is low byte first. 0x80 strikes pin 0, 0x01 pin 7, and 0xA5 (1010 0101) pins 0, 2, 5 and 7.
  const Bytes stream = {ESC, '3', 14, 0x0A, ESC, 'L', 3, 0, 0x80, 0x01, 0xA5};
  const std::int32_t line = 14 * k216th;
  struct Case {
    PinPitch pitch;
    std::int32_t pin_units;
  };
  // A band pin step of 35 units is 1.75/216 inch, which is no whole number of 216ths.
  for (const Case c : {Case{PinPitch::kBand, 35}, Case{PinPitch::kInch72, kInch / 72}}) {
    EXPECT_EQ(peripherals::PinPitchUnits(c.pitch), c.pin_units);
    EscpInterpreter printer({PaperSize::kLetter, c.pitch});
    Feed(printer, stream);
    // The comparison includes order: columns from left to right, and pins from the top down within
    // each.
    const std::vector<Dot> expected = {
        {0, line},
        {k120th, line + 7 * c.pin_units},
        {2 * k120th, line},
        {2 * k120th, line + 2 * c.pin_units},
        {2 * k120th, line + 5 * c.pin_units},
        {2 * k120th, line + 7 * c.pin_units},
    };
    EXPECT_EQ(printer.current().dots, expected) << c.pin_units;
    EXPECT_EQ(printer.x_units(), 3 * k120th);
  }
  // The band pitch lays eight pins over exactly the 14/216 inch of a band.
  EXPECT_EQ(8 * peripherals::PinPitchUnits(PinPitch::kBand), 14 * k216th);
}

TEST(EscpInterpreter, ImagesAndMovesPlaceColumnsAcrossTheLine) {
  struct Case {
    const char* name;
    Bytes stream;  // followed by two columns with the top pin
    std::int32_t first_x_units;
    std::int32_t column_units;
  };
  // Streams that end in an image command lack its count and data, which the loop adds. Two-byte
  // values are low byte first and, for ESC \, signed: 0xFD, 0xFF is -3, so 10 - 3 leaves the head
  // at 7/120 inch. ESC $ counts in 1/60 inch, so 10 is twenty columns of 1/120.
  const Case cases[] = {
      {"ESC K 60 dpi", {ESC, 'K'}, 0, kInch / 60},
      {"ESC L 120 dpi", {ESC, 'L'}, 0, kInch / 120},
      {"ESC Y 120 dpi", {ESC, 'Y'}, 0, kInch / 120},
      {"ESC Z 240 dpi", {ESC, 'Z'}, 0, kInch / 240},
      {"ESC * 0", {ESC, '*', 0}, 0, kInch / 60},
      {"ESC * 1", {ESC, '*', 1}, 0, kInch / 120},
      {"ESC * 3", {ESC, '*', 3}, 0, kInch / 240},
      {"ESC * 4", {ESC, '*', 4}, 0, kInch / 80},
      {"ESC * 5", {ESC, '*', 5}, 0, kInch / 72},
      {"ESC * 6", {ESC, '*', 6}, 0, kInch / 90},
      {"ESC * 7", {ESC, '*', 7}, 0, kInch / 144},
      {"ESC ? reassigns ESC L", {ESC, '?', 'L', 0, ESC, 'L'}, 0, kInch / 60},
      {"ESC ? with a mode it lacks", {ESC, '?', 'L', 40, ESC, 'L'}, 0, kInch / 120},
      {"ESC @ undoes ESC ?", {ESC, '?', 'L', 0, ESC, '@', ESC, 'L'}, 0, kInch / 120},
      {"after the 178-column margin", Cat({{ESC, 'L', 178, 0}, Repeat(178, 0), {ESC, 'L'}}),
       178 * k120th, k120th},
      {"CR goes back to the left edge", {ESC, 'L', 2, 0, 0x00, 0x00, 0x0D, ESC, 'L'}, 0, k120th},
      {"ESC $ n is n/60 inch from the left", {ESC, '$', 10, 0, ESC, 'L'}, 10 * kInch / 60, k120th},
      {"ESC \\ n moves n/120 inch", {ESC, '\\', 10, 0, ESC, 'L'}, 10 * k120th, k120th},
      {"ESC \\ back", {ESC, '\\', 10, 0, ESC, '\\', 0xFD, 0xFF, ESC, 'L'}, 7 * k120th, k120th},
      {"ESC \\ never left of the edge", {ESC, '\\', 0xFD, 0xFF, ESC, 'L'}, 0, k120th},
      {"text moves nothing", {'A', 'B', 0x09, 0x08, ESC, 'L'}, 0, k120th},
  };
  for (const Case& c : cases) {
    EscpInterpreter printer({});
    Feed(printer, Cat({c.stream, {2, 0, 0x80, 0x80}}));
    // The first dot shows where the head stood and the gap to the second shows the density. The
    // head must end one column past the last dot, ready for an image that follows on.
    const std::vector<Dot> expected = {{c.first_x_units, 0}, {c.first_x_units + c.column_units, 0}};
    EXPECT_EQ(printer.current().dots, expected) << c.name;
    EXPECT_EQ(printer.x_units(), c.first_x_units + 2 * c.column_units) << c.name;
  }
}

TEST(EscpInterpreter, NinePinImagesUseTheSecondByteForTheNinthPin) {
  for (const PinPitch pitch : {PinPitch::kBand, PinPitch::kInch72}) {
    EscpInterpreter printer({PaperSize::kLetter, pitch});
    // ESC ^ takes a density, a column count and two bytes per column. The second column's 0x80 in
    // its second byte is the ninth pin, 8 pitches down. In the last column 0x01 strikes pin 7, and
    // the 0x7F after it strikes nothing, since only bit 7 of the second byte counts.
    Feed(printer, {ESC, '^', 1, 2, 0, 0x80, 0x00, 0x00, 0x80, ESC, '^', 0, 1, 0, 0x01, 0x7F});
    const std::int32_t pin = peripherals::PinPitchUnits(pitch);
    const std::vector<Dot> expected = {{0, 0}, {k120th, 8 * pin}, {2 * k120th, 7 * pin}};
    EXPECT_EQ(printer.current().dots, expected);
    EXPECT_EQ(printer.x_units(), 2 * k120th + kInch / 60);
  }
}

TEST(EscpInterpreter, FormFeedsAndTheBottomEdgeEjectSheets) {
  const peripherals::PaperDimensions letter = peripherals::DimensionsOf(PaperSize::kLetter);
  EXPECT_EQ(letter.width_units, kInch * 17 / 2);
  EXPECT_EQ(letter.height_units, kInch * 11);
  const peripherals::PaperDimensions a4 = peripherals::DimensionsOf(PaperSize::kA4);
  // A4 is defined in millimetres and is no whole number of units, hence the tolerance of one unit.
  EXPECT_NEAR(a4.width_units, 210.0 / 25.4 * kInch, 1.0);
  EXPECT_NEAR(a4.height_units, 297.0 / 25.4 * kInch, 1.0);

  {
    EscpInterpreter printer({PaperSize::kA4, PinPitch::kBand});
    Feed(printer, {ESC, 'L', 1, 0, 0x80, 0x0C});
    EXPECT_TRUE(printer.after_form_feed());
    // A form feed on an untouched sheet still ejects it, so the second sheet comes out blank.
    Feed(printer, {0x0C});
    const auto sheets = printer.take_ejected();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].dots, (std::vector<Dot>{{0, 0}}));
    EXPECT_TRUE(sheets[1].dots.empty());
    EXPECT_EQ(sheets[0].width_units, a4.width_units);
    EXPECT_EQ(sheets[1].height_units, a4.height_units);
    EXPECT_TRUE(printer.take_ejected().empty());
    // Here 0x0C is the spacing parameter of ESC 3, so no sheet is ejected, yet the bytes end the
    // after-form-feed state.
    Feed(printer, {ESC, '3', 0x0C});
    EXPECT_FALSE(printer.after_form_feed());
    EXPECT_TRUE(printer.take_ejected().empty());
  }
  {
    // Continuous paper: the position carries over the perforation.
    EscpInterpreter printer({});
    // Twelve lines of one inch on an 11-inch sheet cross the edge once and end one inch down the
    // next.
    Feed(printer, Cat({{ESC, '3', 216}, Repeat(12, 0x0A)}));
    EXPECT_EQ(printer.take_ejected().size(), 1u);
    EXPECT_EQ(printer.y_units(), kInch);
    EXPECT_FALSE(printer.after_form_feed());
  }
  {
    // A band struck just above the bottom edge marks the next sheet's top.
    EscpInterpreter printer({});
    // The head stops 1/216 inch, 20 units, above the edge. 0xC1 strikes pins 0, 1 and 7, at
    // offsets 0, 35 and 245: the first stays on this sheet, and the others are held back until the
    // next sheet begins, at 15 and 225 units.
    Feed(printer, Cat({{ESC, '3', 216}, Repeat(10, 0x0A), {ESC, 'J', 215, ESC, 'L', 1, 0, 0xC1}}));
    const std::int32_t y = 10 * kInch + 215 * k216th;
    EXPECT_EQ(printer.current().dots, (std::vector<Dot>{{0, y}}));
    Feed(printer, {0x0C});
    const auto sheets = printer.take_ejected();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].dots, (std::vector<Dot>{{0, y}}));
    EXPECT_EQ(printer.current().dots, (std::vector<Dot>{{0, y + 35 - letter.height_units},
                                                        {0, y + 7 * 35 - letter.height_units}}));
    EXPECT_EQ(printer.y_units(), 0);
  }
  {
    // Columns past the right edge leave no mark.
    EscpInterpreter printer({});
    // 0xF8, 0x01 is 504, or 8.4 inches, which leaves 0.1 inch of an 8.5-inch sheet.
    Feed(printer, Cat({{ESC, '$', 0xF8, 0x01, ESC, 'L', 20, 0}, Repeat(20, 0x80)}));
    const std::int32_t start = 504 * kInch / 60;
    // The division rounds up because a column counts if it starts before the edge: 12 of the 20
    // columns leave a dot, and one starting exactly at the edge does not.
    EXPECT_EQ(printer.current().dots.size(),
              static_cast<std::size_t>((letter.width_units - start + k120th - 1) / k120th));
  }
}

TEST(EscpInterpreter, CommandsItDoesNotActOnAreSkippedWithTheirParameters) {
  // Each command's parameters hold bytes that would feed paper or start an
  // image if the command were cut short.
  const std::pair<const char*, Bytes> commands[] = {
      {"the set-up string", kSetUp},
      {"ESC n", {ESC, 'n', 0x0C}},
      {"ESC ! master select", {ESC, '!', 0x0C}},
      {"ESC - underline", {ESC, '-', 0x0A}},
      {"ESC C lines", {ESC, 'C', 0x0C}},
      {"ESC C NUL inches", {ESC, 'C', 0, 0x0C}},
      {"ESC B tabs", {ESC, 'B', 0x0A, 0x0C, 0x1B, 0}},
      {"ESC D tabs", {ESC, 'D', 0x0A, 0x0C, 0x1B, 'L', 0}},
      {"ESC D 32 tabs", Cat({{ESC, 'D'}, Repeat(32, 0x0C), {0}})},
      {"ESC B 16 tabs", Cat({{ESC, 'B'}, Repeat(16, 0x0C), {0}})},
      {"ESC b channel tabs", {ESC, 'b', 0x0C, 0x0A, 0x0C, 0}},
      {"ESC ( extended", {ESC, '(', 'U', 1, 0, 0x0A}},
      {"ESC ( longer", {ESC, '(', 'C', 2, 0, 0x0C, 0x0A}},
      {"ESC [ @ double height", {ESC, '[', '@', 4, 0, 0x0C, 0x0A, 0x1B, 'L'}},
      {"ESC [ \\ other count", {ESC, '[', '\\', 2, 0, 0x0C, 0x0A}},
      {"ESC & characters", Cat({{ESC, '&', 0, 'A', 'B'}, Repeat(24, 0x0C)})},
      {"ESC * 24-pin mode", Cat({{ESC, '*', 39, 2, 0}, Repeat(6, 0x0C)})},
      {"ESC : ROM copy", {ESC, ':', 0, 0x0C, 0x0A}},
      {"ESC X font", {ESC, 'X', 0x0C, 0x0A, 0}},
      {"ESC e tab increment", {ESC, 'e', 0, 0x0C}},
      {"ESC c motion index", {ESC, 'c', 0x0C, 0x0A}},
      {"ESC f horizontal skip", {ESC, 'f', 0, 0x0C}},
      {"ESC EM sheet feeder", {ESC, 0x19, 0x0C}},
      {"ESC ? another letter", {ESC, '?', 'A', 0}},
      {"ESC E emphasis", {ESC, 'E'}},
      {"ESC ESC", {ESC, ESC}},
      {"an image of no columns", {ESC, 'L', 0, 0}},
      {"control codes", {0x00, 0x07, 0x09, 0x0B, 0x0E, 0x0F, 0x11, 0x12, 0x13, 0x14, 0x18, 0x7F}},
  };
  for (const auto& [name, command] : commands) {
    EscpInterpreter printer({});
    // The image after each command catches the opposite error: a command that swallowed too many
    // bytes would eat into ESC L and lose or shift the two dots.
    Feed(printer, Cat({command, {ESC, 'L', 2, 0, 0x80, 0x80}}));
    EXPECT_EQ(printer.current().dots, (std::vector<Dot>{{0, 0}, {k120th, 0}})) << name;
    EXPECT_EQ(printer.y_units(), 0) << name;
    EXPECT_TRUE(printer.take_ejected().empty()) << name;
  }
}

TEST(EscpInterpreter, GarbageLeavesDotsOnThePaperAndAnInitialisedPrinterWorks) {
  // A fixed seed makes every run feed the same bytes, so a failure can be repeated.
  std::mt19937 random(7);
  EscpInterpreter printer({});
  std::size_t sheets = 0;
  std::size_t dots = 0;
  for (int i = 0; i < 1 << 20; ++i) {
    printer.feed(static_cast<std::uint8_t>(random()));
    // Ejected sheets are collected once every 4096 bytes, which keeps the queue short over the
    // million bytes fed.
    if ((i & 0xFFF) == 0) {
      for (const peripherals::Sheet& sheet : printer.take_ejected()) {
        ++sheets;
        for (const Dot& dot : sheet.dots) {
          ++dots;
          ASSERT_GE(dot.x_units, 0);
          ASSERT_LT(dot.x_units, sheet.width_units);
          ASSERT_GE(dot.y_units, 0);
          ASSERT_LT(dot.y_units, sheet.height_units);
        }
      }
    }
  }
  // Without these two checks the bounds above could pass with no dot ever examined.
  EXPECT_GT(sheets, 0u);
  EXPECT_GT(dots, 0u);
  // The random bytes may end inside a command, so the reset and the form feed are direct calls;
  // sent as bytes they could be taken for parameters. The form feed moves old dots off the current
  // sheet, and take_ejected discards them, so the single dot expected below can only be new.
  printer.initialise();
  printer.form_feed();
  printer.take_ejected();
  Feed(printer, {0x0D, ESC, 'L', 1, 0, 0x80});
  EXPECT_EQ(printer.current().dots, (std::vector<Dot>{{0, 0}}));
}

}  // namespace
