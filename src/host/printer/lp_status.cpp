#include "host/printer/lp_status.h"

namespace host {
namespace {

constexpr int kLpNotBusy = 0x80;
constexpr int kLpAcknowledge = 0x40;
constexpr int kLpPaperOut = 0x20;
constexpr int kLpSelected = 0x10;
constexpr int kLpNoError = 0x08;

}  // namespace

std::uint8_t BiosStatusOfLp(int lp_status, LpDeviceKind kind) {
  if (kind == LpDeviceKind::kParallel) {
    // As the BIOS reads the status port: the low three bits unused, the
    // acknowledge and error lines inverted.
    return static_cast<std::uint8_t>((lp_status & 0xF8) ^ (kLpAcknowledge | kLpNoError));
  }
  // Such a device tells no busy or acknowledge line: one without a fault
  // takes bytes, and that is not busy.
  const int faults = lp_status & kLpPaperOut;
  const bool error = (lp_status & kLpNoError) == 0;
  const bool selected = (lp_status & kLpSelected) != 0;
  int bios = faults | (selected ? kLpSelected : 0) | (error ? kLpNoError : 0);
  if (selected && faults == 0 && !error) bios |= kLpNotBusy;
  return static_cast<std::uint8_t>(bios);
}

}  // namespace host
