#pragma once
// The machine's configuration, like a PC emulator's settings.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "pc/clock.h"

namespace pc {

enum class MachineKind { kVga, kVgaMono, kMcga, kEga, kCga, kHercules, kMda };
enum class CpuKind { k8086, k286, k386 };

struct MachineConfig {
  ClockMode clock = ClockMode::kVirtual;
  MachineKind machine = MachineKind::kVga;
  CpuKind cpu = CpuKind::k386;
  std::uint8_t dos_major = 6;
  std::uint8_t dos_minor = 22;
  std::optional<std::uint64_t> far_heap_bytes;  // no limit when empty
  // An MPU-401 answers at 0x330/0x331; without one its ports read 0xFF.
  bool mpu401_present = true;
  // Host directory of each drive A: to Z:; C: is "/" unless set.
  std::array<std::optional<std::filesystem::path>, 26> drives{};
  std::filesystem::path program_path;  // host path of the executable
  // When not 0, the program's own files lie at the root of this drive (1 = A),
  // not beside the executable, and DOS shows the program there.
  int program_drive = 0;
  std::filesystem::path start_directory;  // host working directory at start
};

}  // namespace pc
