#pragma once
// Small RIFF files shaped like soundfonts, whole or broken, for the checks
// made at start and the loading made later.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

inline std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// One chunk, padded to even unless told not to.
inline std::string RiffChunk(const std::string& id, const std::string& data, bool pad = true) {
  return id + Le32(static_cast<std::uint32_t>(data.size())) + data +
         (pad && data.size() % 2 != 0 ? std::string(1, '\0') : "");
}

inline std::string RiffList(const std::string& type, const std::string& body) {
  return RiffChunk("LIST", type + body);
}

// "RIFF", the size of what follows, then body (which starts with "sfbk").
inline std::string RiffForm(const std::string& body) {
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Every list a soundfont needs, but presets that are only noise: it passes
// the check made at start, and FluidSynth refuses to load it.
inline std::string HollowSoundfont() {
  return RiffForm("sfbk" + RiffList("INFO", RiffChunk("ifil", std::string("\2\0\1\0", 4))) +
                  RiffList("sdta", RiffChunk("smpl", std::string(64, '\0'))) +
                  RiffList("pdta", RiffChunk("phdr", std::string(10, '\7'))));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testing_support
