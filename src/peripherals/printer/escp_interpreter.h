#pragma once
// An Epson-compatible 9-pin dot-matrix printer fed one byte at a time: where
// its head puts dots and where its paper goes. Only bit images leave marks;
// text is not printed, and every command it does not act on is skipped whole,
// parameters and data included, so the stream after it is read as it was meant.

#include <array>
#include <cstdint>
#include <vector>

#include "peripherals/printer/virtual_printer_options.h"

namespace peripherals {

// Positions on paper are counted in 1/4320 inch: every bit-image density
// (60 to 240 dots an inch) and every vertical step (1/216, 1/72, 1/180 and
// 1/360 inch, and the 1.75/216 inch pin pitch) is a whole number of them.
inline constexpr std::int32_t kPaperUnitsPerInch = 4320;

// The centre of one pin mark, from the sheet's top left corner.
struct Dot {
  std::int32_t x_units = 0;
  std::int32_t y_units = 0;
  bool operator==(const Dot&) const = default;
};

struct Sheet {
  std::int32_t width_units = 0;
  std::int32_t height_units = 0;
  std::vector<Dot> dots;  // in the order the head struck them
};

struct PaperDimensions {
  std::int32_t width_units = 0;
  std::int32_t height_units = 0;
};
PaperDimensions DimensionsOf(PaperSize paper);

// The distance between two neighbouring pins of the head.
std::int32_t PinPitchUnits(PinPitch pitch);

// The paper is continuous: the head's position carries from one sheet to the
// next, a form feed moves it to the top of the next sheet, and pins that
// strike below a sheet's bottom edge mark the top of the next one.
class EscpInterpreter {
 public:
  explicit EscpInterpreter(const VirtualPrinterOptions& options);

  void feed(std::uint8_t byte);
  // The form feed button: the sheet in the printer leaves it.
  void form_feed();
  // The port's INIT line: every setting back to its power-on value, any
  // command half received forgotten; the paper stays where it is.
  void initialise();

  // The sheets that have left the printer since the last call, oldest first.
  std::vector<Sheet> take_ejected();
  // The sheet in the printer now.
  const Sheet& current() const { return current_; }
  // The last byte fed was a form feed (and not part of a command).
  bool after_form_feed() const { return after_form_feed_; }

  // The head's position on the current sheet.
  std::int32_t x_units() const { return x_units_; }
  std::int32_t y_units() const { return y_units_; }

 private:
  enum class State { kText, kEscape, kParameters, kImage, kSkip, kUntilNul };
  enum class ImageKind { kEightPin, kNinePin };

  void control(std::uint8_t byte);
  void escape(std::uint8_t command);
  void parameter(std::uint8_t byte);
  void command_complete();
  void image_byte(std::uint8_t byte);
  void expect(int count);
  void expect_more(int count);
  void until_nul(int most);
  void skip(std::int64_t count);
  void start_image(ImageKind kind, int dpi, int columns);

  void line_feeds(std::int64_t count);
  void feed_paper(std::int64_t units);
  void eject();
  void strike(std::uint16_t pins, int pin_count);
  std::int32_t vertical_step(int n) const;

  PaperDimensions paper_{};
  std::int32_t pin_pitch_units_ = 0;

  // Settings.
  std::int32_t line_spacing_units_ = 0;
  int vertical_units_per_inch_ = 0;
  std::uint8_t image_mode_k_ = 0;
  std::uint8_t image_mode_l_ = 0;
  std::uint8_t image_mode_y_ = 0;
  std::uint8_t image_mode_z_ = 0;

  // Head and paper.
  std::int32_t x_units_ = 0;
  std::int32_t y_units_ = 0;
  Sheet current_;
  std::vector<Dot> next_sheet_dots_;
  std::vector<Sheet> ejected_;
  bool after_form_feed_ = false;

  // The command being received.
  State state_ = State::kText;
  std::uint8_t command_ = 0;
  std::array<std::uint8_t, 8> parameters_{};
  int parameters_have_ = 0;
  int parameters_need_ = 0;
  std::int64_t skip_left_ = 0;
  int until_nul_left_ = 0;
  ImageKind image_kind_ = ImageKind::kEightPin;
  std::int32_t image_column_units_ = 0;
  std::int64_t image_columns_left_ = 0;
  bool image_high_byte_ = false;
  std::uint8_t image_first_byte_ = 0;
};

}  // namespace peripherals
