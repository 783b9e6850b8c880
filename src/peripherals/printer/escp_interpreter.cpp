#include "peripherals/printer/escp_interpreter.h"

#include <algorithm>
#include <utility>

namespace peripherals {
namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEscapeByte = 0x1B;

constexpr int kPowerOnVerticalUnitsPerInch = 216;
constexpr std::int32_t kPowerOnLineSpacingUnits = kPaperUnitsPerInch / 6;
// What ESC K, L, Y and Z print with until ESC ? reassigns them.
constexpr std::uint8_t kPowerOnModeK = 0;
constexpr std::uint8_t kPowerOnModeL = 1;
constexpr std::uint8_t kPowerOnModeY = 2;
constexpr std::uint8_t kPowerOnModeZ = 3;

// Dots an inch of the eight-pin bit-image modes 0 to 7.
constexpr std::uint8_t kEightPinModes = 8;
constexpr std::array<int, kEightPinModes> kEightPinModeDpi = {60, 120, 120, 240, 80, 72, 90, 144};

// Bytes a column of ESC * takes in the modes of 24- and 48-pin heads, which
// a 9-pin head cannot print; other unknown modes are taken as one a column.
std::int64_t BytesPerColumnOfWideMode(std::uint8_t mode) {
  switch (mode) {
    case 32:
    case 33:
    case 38:
    case 39:
    case 40:
      return 3;
    case 71:
    case 72:
    case 73:
      return 6;
    default:
      return 1;
  }
}

// Commands with a fixed number of parameter bytes that change only how text
// looks or where tab stops and margins lie, which leave no dots here.
int IgnoredParameterCount(std::uint8_t command) {
  switch (command) {
    case ' ':   // character spacing
    case '!':   // master select
    case '%':   // user-defined character set
    case '+':   // line spacing in 1/360 inch, unknown to a 9-pin head
    case '-':   // underline
    case '/':   // vertical tab channel
    case 'I':   // printable control codes
    case 'N':   // skip over perforation
    case 'Q':   // right margin
    case 'R':   // international character set
    case 'S':   // superscript, subscript
    case 'U':   // unidirectional printing
    case 'W':   // double width
    case 'a':   // justification
    case 'h':   // enlarged print
    case 'i':   // immediate print
    case 'k':   // typeface
    case 'l':   // left margin
    case 'm':   // upper control codes
    case 'n':   // set by the score printer's set-up string
    case 'p':   // proportional spacing
    case 'q':   // character style
    case 'r':   // colour
    case 's':   // half speed
    case 't':   // character table
    case 'w':   // double height
    case 'x':   // letter quality
    case 0x19:  // cut-sheet feeder
      return 1;
    case 'c':  // horizontal motion index
    case 'e':  // tab increments
      return 2;
    case ':':  // copy the ROM font
    case 'X':  // font by pitch and point
      return 3;
    default:
      return 0;
  }
}

}  // namespace

PaperDimensions DimensionsOf(PaperSize paper) {
  switch (paper) {
    case PaperSize::kA4:
      return {35717, 50513};  // 210 x 297 mm
    case PaperSize::kLetter:
      break;
  }
  return {kPaperUnitsPerInch * 17 / 2, kPaperUnitsPerInch * 11};
}

std::int32_t PinPitchUnits(PinPitch pitch) {
  switch (pitch) {
    case PinPitch::kInch72:
      return kPaperUnitsPerInch / 72;
    case PinPitch::kBand:
      break;
  }
  return kPaperUnitsPerInch * 14 / 216 / 8;
}

EscpInterpreter::EscpInterpreter(const VirtualPrinterOptions& options)
    : paper_(DimensionsOf(options.paper)), pin_pitch_units_(PinPitchUnits(options.pin_pitch)) {
  current_.width_units = paper_.width_units;
  current_.height_units = paper_.height_units;
  initialise();
}

void EscpInterpreter::initialise() {
  line_spacing_units_ = kPowerOnLineSpacingUnits;
  vertical_units_per_inch_ = kPowerOnVerticalUnitsPerInch;
  image_mode_k_ = kPowerOnModeK;
  image_mode_l_ = kPowerOnModeL;
  image_mode_y_ = kPowerOnModeY;
  image_mode_z_ = kPowerOnModeZ;
  state_ = State::kText;
  x_units_ = 0;
}

std::vector<Sheet> EscpInterpreter::take_ejected() { return std::exchange(ejected_, {}); }

void EscpInterpreter::feed(std::uint8_t byte) {
  after_form_feed_ = false;
  switch (state_) {
    case State::kText:
      if (byte == kEscapeByte) {
        state_ = State::kEscape;
      } else {
        control(byte);
      }
      return;
    case State::kEscape:
      escape(byte);
      return;
    case State::kParameters:
      parameter(byte);
      return;
    case State::kImage:
      image_byte(byte);
      return;
    case State::kSkip:
      if (--skip_left_ == 0) state_ = State::kText;
      return;
    case State::kUntilNul:
      if (byte == kNul || --until_nul_left_ == 0) state_ = State::kText;
      return;
  }
}

// Text, and the control codes that only matter to text, leave nothing here.
void EscpInterpreter::control(std::uint8_t byte) {
  switch (byte) {
    case kCarriageReturn:
      x_units_ = 0;
      return;
    case kLineFeed:
      line_feeds(1);
      return;
    case kFormFeed:
      form_feed();
      after_form_feed_ = true;
      return;
    default:
      return;
  }
}

void EscpInterpreter::escape(std::uint8_t command) {
  command_ = command;
  state_ = State::kText;
  switch (command) {
    case '0':
      line_spacing_units_ = kPaperUnitsPerInch / 8;
      return;
    case '1':
      line_spacing_units_ = kPaperUnitsPerInch * 7 / 72;
      return;
    case '2':
      line_spacing_units_ = kPaperUnitsPerInch / 6;
      return;
    case '@':
      initialise();
      return;
    case '3':
    case 'A':
    case 'J':
    case 'j':
    case 'C':
    case 'b':
      expect(1);
      return;
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
    case '$':
    case '\\':
    case '?':
    case 'f':
      expect(2);
      return;
    case '*':
    case '^':
    case '&':
    case '(':
    case '[':
      expect(3);
      return;
    case 'B':  // vertical tab stops
      until_nul(16);
      return;
    case 'D':  // horizontal tab stops
      until_nul(32);
      return;
    default:
      expect(IgnoredParameterCount(command));
      return;
  }
}

void EscpInterpreter::expect(int count) {
  parameters_have_ = 0;
  parameters_need_ = 0;
  expect_more(count);
}

void EscpInterpreter::expect_more(int count) {
  parameters_need_ += count;
  state_ = parameters_need_ > parameters_have_ ? State::kParameters : State::kText;
}

void EscpInterpreter::until_nul(int most) {
  until_nul_left_ = most;
  state_ = State::kUntilNul;
}

void EscpInterpreter::skip(std::int64_t count) {
  skip_left_ = count;
  state_ = count > 0 ? State::kSkip : State::kText;
}

void EscpInterpreter::parameter(std::uint8_t byte) {
  parameters_[static_cast<std::size_t>(parameters_have_++)] = byte;
  if (parameters_have_ == parameters_need_) command_complete();
}

void EscpInterpreter::command_complete() {
  const auto p = [this](int i) { return parameters_[static_cast<std::size_t>(i)]; };
  const auto word = [&p](int i) { return p(i) | (p(i + 1) << 8); };
  state_ = State::kText;
  switch (command_) {
    case '3':
      line_spacing_units_ = vertical_step(p(0));
      return;
    case 'A':
      line_spacing_units_ = p(0) * (kPaperUnitsPerInch / 72);
      return;
    case 'J':
      feed_paper(vertical_step(p(0)));
      return;
    case 'j':
      y_units_ = std::max(0, y_units_ - vertical_step(p(0)));
      return;
    case 'C':
      // ESC C NUL n gives the page length in inches.
      if (parameters_need_ == 1 && p(0) == 0) expect_more(1);
      return;
    case 'b':
      until_nul(16);  // the channel's vertical tab stops
      return;
    case 'K':
      start_image(ImageKind::kEightPin, kEightPinModeDpi[image_mode_k_], word(0));
      return;
    case 'L':
      start_image(ImageKind::kEightPin, kEightPinModeDpi[image_mode_l_], word(0));
      return;
    case 'Y':
      start_image(ImageKind::kEightPin, kEightPinModeDpi[image_mode_y_], word(0));
      return;
    case 'Z':
      start_image(ImageKind::kEightPin, kEightPinModeDpi[image_mode_z_], word(0));
      return;
    case '*':
      if (p(0) < kEightPinModes) {
        start_image(ImageKind::kEightPin, kEightPinModeDpi[p(0)], word(1));
      } else {
        skip(word(1) * BytesPerColumnOfWideMode(p(0)));
      }
      return;
    case '^':
      // Nine-pin images: two bytes a column, the ninth pin in bit 7 of the second.
      start_image(ImageKind::kNinePin, p(0) == 1 ? 120 : 60, word(1));
      return;
    case '?':
      if (p(1) < kEightPinModes) {
        if (p(0) == 'K') image_mode_k_ = p(1);
        if (p(0) == 'L') image_mode_l_ = p(1);
        if (p(0) == 'Y') image_mode_y_ = p(1);
        if (p(0) == 'Z') image_mode_z_ = p(1);
      }
      return;
    case '$':
      x_units_ = word(0) * (kPaperUnitsPerInch / 60);
      return;
    case '\\': {
      const std::int32_t move = static_cast<std::int16_t>(word(0)) * (kPaperUnitsPerInch / 120);
      if (x_units_ + move >= 0) x_units_ += move;
      return;
    }
    case 'f':
      // Vertical skip; the horizontal one moves over text spaces.
      if (p(0) == 1) line_feeds(p(1));
      return;
    case '&':
      // User-defined characters n to m, each an attribute and 11 columns.
      if (p(2) >= p(1)) skip((p(2) - p(1) + 1) * 12);
      return;
    case '(':
      skip(word(1));
      return;
    case '[':
      if (parameters_need_ == 3 && p(0) == '\\' && word(1) == 4) {
        expect_more(4);
      } else if (parameters_need_ == 7) {
        // The vertical unit, 1/n inch, in the last two bytes. Printers differ
        // in their byte order; only the units they offer are taken.
        for (const int n : {p(5) << 8 | p(6), p(6) << 8 | p(5)}) {
          if (n == 180 || n == 216 || n == 360) {
            vertical_units_per_inch_ = n;
            break;
          }
        }
      } else {
        skip(word(1));
      }
      return;
    default:
      return;
  }
}

void EscpInterpreter::start_image(ImageKind kind, int dpi, int columns) {
  image_kind_ = kind;
  image_column_units_ = kPaperUnitsPerInch / dpi;
  image_columns_left_ = columns;
  image_high_byte_ = false;
  state_ = columns > 0 ? State::kImage : State::kText;
}

void EscpInterpreter::image_byte(std::uint8_t byte) {
  if (image_kind_ == ImageKind::kEightPin) {
    strike(byte, 8);
  } else if (!image_high_byte_) {
    image_first_byte_ = byte;
    image_high_byte_ = true;
    return;
  } else {
    strike(static_cast<std::uint16_t>(image_first_byte_ << 1 | byte >> 7), 9);
    image_high_byte_ = false;
  }
  x_units_ += image_column_units_;
  if (--image_columns_left_ == 0) state_ = State::kText;
}

// pins holds one bit a pin, the top pin in the highest of pin_count bits.
void EscpInterpreter::strike(std::uint16_t pins, int pin_count) {
  if (pins == 0 || x_units_ >= paper_.width_units) return;
  for (int pin = 0; pin < pin_count; ++pin) {
    if ((pins >> (pin_count - 1 - pin) & 1) == 0) continue;
    const std::int32_t y = y_units_ + pin * pin_pitch_units_;
    if (y < paper_.height_units) {
      current_.dots.push_back({x_units_, y});
    } else {
      next_sheet_dots_.push_back({x_units_, y - paper_.height_units});
    }
  }
}

std::int32_t EscpInterpreter::vertical_step(int n) const {
  return n * kPaperUnitsPerInch / vertical_units_per_inch_;
}

void EscpInterpreter::line_feeds(std::int64_t count) {
  x_units_ = 0;
  feed_paper(count * line_spacing_units_);
}

void EscpInterpreter::feed_paper(std::int64_t units) {
  std::int64_t y = y_units_ + units;
  while (y >= paper_.height_units) {
    eject();
    y -= paper_.height_units;
  }
  y_units_ = static_cast<std::int32_t>(y);
}

void EscpInterpreter::form_feed() {
  eject();
  x_units_ = 0;
  y_units_ = 0;
}

void EscpInterpreter::eject() {
  ejected_.push_back(std::move(current_));
  current_ = Sheet{paper_.width_units, paper_.height_units, std::move(next_sheet_dots_)};
  next_sheet_dots_.clear();
}

}  // namespace peripherals
