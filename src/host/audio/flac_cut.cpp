#include "host/audio/flac_cut.h"

#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host {
namespace {

// The stream starts "fLaC", then the metadata blocks, STREAMINFO first
// behind its 4-byte block header. STREAMINFO's 34 bytes:
//   0  min block size (16)   2  max block size (16)
//   4  min frame size (24)   7  max frame size (24)
//  10  rate (20) | channels - 1 (3) | bits - 1 (5) | total samples (36)
//  18  MD5 of the samples (128)
constexpr off_t kStreamInfo = 8;
constexpr std::size_t kStreamInfoBytes = 34;

bool ReadAt(int fd, void* data, std::size_t size, off_t at) {
  return ::pread(fd, data, size, at) == static_cast<ssize_t>(size);
}

bool WriteAt(int fd, const void* data, std::size_t size, off_t at) {
  return ::pwrite(fd, data, size, at) == static_cast<ssize_t>(size);
}

std::uint64_t DecodableFrames(int fd) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return 0;
  SF_INFO info{};
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (file == nullptr) return 0;
  std::vector<short> buffer(4096 * static_cast<std::size_t>(info.channels));
  std::uint64_t frames = 0;
  for (;;) {
    const sf_count_t n = sf_readf_short(file, buffer.data(), 4096);
    if (n <= 0) break;
    frames += static_cast<std::uint64_t>(n);
  }
  sf_close(file);
  return frames;
}

}  // namespace

bool CloseCutFlac(int fd) {
  std::array<char, 4> magic{};
  std::array<std::uint8_t, kStreamInfoBytes> info{};
  if (!ReadAt(fd, magic.data(), magic.size(), 0) || std::memcmp(magic.data(), "fLaC", 4) != 0 ||
      !ReadAt(fd, info.data(), info.size(), kStreamInfo)) {
    return false;
  }
  // Frame sizes and the signature the encoder left speak of frames that
  // are gone: 0 says "unknown". A total of 0 too, until the frames present
  // have been counted.
  std::memset(&info[4], 0, 6);
  info[13] &= 0xF0;
  std::memset(&info[14], 0, 4);
  std::memset(&info[18], 0, 16);
  if (!WriteAt(fd, info.data(), info.size(), kStreamInfo)) return false;

  const std::uint64_t frames = DecodableFrames(fd);
  info[13] = static_cast<std::uint8_t>((info[13] & 0xF0) | ((frames >> 32) & 0x0F));
  for (int i = 0; i < 4; ++i) info[14 + i] = static_cast<std::uint8_t>(frames >> (24 - 8 * i));
  return WriteAt(fd, info.data(), info.size(), kStreamInfo);
}

}  // namespace host
