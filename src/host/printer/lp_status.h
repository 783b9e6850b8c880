#pragma once
// A Linux printer device's status byte (ioctl LPGETSTATUS) as the BIOS
// printer service reports it.

#include <cstdint>

namespace host {

enum class LpDeviceKind {
  kParallel,  // /dev/lp*: the port's status lines as they are
  kOther,     // /dev/usb/lp* and the like: only paper out, selected and no error
};

// The LPGETSTATUS byte has 0x80 not busy, 0x40 acknowledge (active low),
// 0x20 paper out, 0x10 selected and 0x08 no error (active low); the BIOS
// inverts acknowledge and error, so a ready, idle printer answers 0x90.
std::uint8_t BiosStatusOfLp(int lp_status, LpDeviceKind kind);

// Ready as the program counts it: 0x10 or 0x90.
inline bool BiosStatusReady(std::uint8_t status) { return status == 0x10 || status == 0x90; }

}  // namespace host
