#pragma once
// How the virtual dot-matrix printer is loaded and built: the paper in it and
// the vertical distance between the pins of its head.

namespace peripherals {

enum class PaperSize { kLetter, kA4 };

// kBand: the eight pins of a band span the 14/216 inch the paper advances
// after each band (1.75/216 inch a pin), so the print keeps the screen's
// proportions. kInch72: the 1/72 inch of a real 9-pin head, whose bands then
// overlap the band before them.
enum class PinPitch { kBand, kInch72 };

struct VirtualPrinterOptions {
  PaperSize paper = PaperSize::kLetter;
  PinPitch pin_pitch = PinPitch::kBand;
};

}  // namespace peripherals
