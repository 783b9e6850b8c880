#pragma once
// A Standard MIDI File read from its bytes: the header, then the track
// chunks, each event at its absolute tick. Every length and number is
// checked against the bytes there are before it is used, so a malformed
// file is refused with the byte offset and why, never read past its end.
//
// It takes what real files do and other readers take: a track that ends
// at the end of its chunk without an end-of-track event; running status
// that carries on over meta and system exclusive events; a last chunk
// whose length runs past the end of the file (what is there is read, up
// to the last whole event); chunks of other types, which are skipped;
// bytes after the last track or after an end-of-track event. A header
// that counts more tracks than the file holds gives the tracks there are.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "host/midi/smf_file.h"

namespace host {

// Why a file was refused, and the offset of the byte where it went wrong.
class SmfRefusal : public std::runtime_error {
 public:
  SmfRefusal(std::size_t offset, const std::string& why, bool not_smf = false);
  std::size_t offset() const { return offset_; }
  const std::string& why() const { return why_; }
  // It does not begin as a Standard MIDI File does at all.
  bool not_smf() const { return not_smf_; }

 private:
  std::size_t offset_;
  std::string why_;
  bool not_smf_;
};

// Throws SmfRefusal, whose what() is "byte N: why".
SmfFile ReadSmf(std::span<const std::uint8_t> bytes);

}  // namespace host
