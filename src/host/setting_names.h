#pragma once
// The environment variables by what they set, so that a message can name
// one without spelling it: the names are kept in the setting table alone.

#include <cstddef>
#include <string>

namespace host {

enum class Setting {
  kVideo,
  kClock,
  kKeys,
  kAudio,
  kTrace,
  kMidi,
  kComPorts,
  kLpt1,
  kPaper,
  kPinPitch,
  kScale,
  kDrives,
  kMachine,
  kCpu,
  kDos,
  kFarHeap,
  kFonts,
  kBuildDir,
  kCmakeFlags,
  kUpdateGolden,
  kFuzzSeconds,
};

// The variable of a setting; `variable` picks one of a row that has
// several: COM2 is (kComPorts, 1), drive D: is (kDrives, 3).
const std::string& SettingName(Setting setting, std::size_t variable = 0);

}  // namespace host
