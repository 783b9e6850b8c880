/*
 * Records a stream of timed MIDI bytes into a format 0 file while it plays. The constructor writes
 * the header, a track head of length 0 and the tempo; midi_byte feeds the parser and writes each
 * finished channel or system exclusive message behind its delta time. close ends the track, then
 * seeks back to fill in the length counted in track_bytes_. After that file_ is null, and further
 * bytes or closes do nothing. A write error does not stop the recording: the first one is kept and
 * told at close.
 */
#include "host/midi_smf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/midi_parser.h"

namespace host {
namespace {

// Where the track length stands: after "MThd", 6, format, tracks, division
// and "MTrk".
constexpr long kTrackLengthOffset = 18;
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF;

// Ten groups of seven bits hold any 64-bit value. 300 goes out as 0x82 0x2C.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint64_t value) {
  std::uint8_t groups[10];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

void PutBig(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

class SmfFile final : public MidiOutput {
 public:
  explicit SmfFile(const std::filesystem::path& path) : path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
      throw std::runtime_error("cannot write the MIDI file " + path.string() + ": " +
                               std::strerror(errno));
    }
    std::vector<std::uint8_t> head = {'M', 'T', 'h', 'd'};
    PutBig(head, 6, 4);
    PutBig(head, 0, 2);  // format 0: one track
    PutBig(head, 1, 2);
    PutBig(head, kSmfTicksPerQuarter, 2);
    head.insert(head.end(), {'M', 'T', 'r', 'k'});
    PutBig(head, 0, 4);  // the track's length, set at close
    put(head);
    // A delta of 0, then the tempo event with its three data bytes. It goes through track, since
    // it counts towards the length, unlike the head.
    std::vector<std::uint8_t> tempo = {0x00, 0xFF, 0x51, 0x03};
    PutBig(tempo, kSmfTempoUsPerQuarter, 3);
    track(tempo);
  }
  // The result is dropped here: whoever wants the error text has to call close first.
  ~SmfFile() override { close(last_time_); }
  SmfFile(const SmfFile&) = delete;
  SmfFile& operator=(const SmfFile&) = delete;

  // Ticks are taken from the absolute cycle count, so the start time is not needed.
  void start(pc::Cycles now) override { static_cast<void>(now); }

  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    if (file_ == nullptr) return;
    // Bytes that yield no event still move this on, so the end of track is not placed before them.
    last_time_ = std::max(last_time_, t);
    std::optional<MidiMessage> m = parser_.feed(byte);
    // Timing, transport and stray bytes have no event in a file; as escapes
    // they would make readers such as libsmf fail.
    if (!m || (m->kind != MidiMessageKind::kChannel && m->kind != MidiMessageKind::kSysEx)) return;
    event_.clear();
    delta_to(t);
    if (m->kind == MidiMessageKind::kSysEx) {
      event_.push_back(0xF0);
      // The length leaves out the leading status byte, already written: a message of 6 bytes gives
      // 0xF0, 5 and the other 5 bytes.
      PutVarLen(event_, m->bytes.size() - 1);
      event_.insert(event_.end(), m->bytes.begin() + 1, m->bytes.end());
    } else {
      event_.insert(event_.end(), m->bytes.begin(), m->bytes.end());
    }
    track(event_);
  }

  std::optional<std::string> close(pc::Cycles end) override {
    if (file_ == nullptr) return std::nullopt;
    event_.clear();
    delta_to(std::max(end, last_time_));
    event_.insert(event_.end(), {0xFF, 0x2F, 0x00});
    track(event_);
    std::vector<std::uint8_t> length;
    // Taken only now, so that the end-of-track event is counted.
    PutBig(length, track_bytes_, 4);
    if (std::fseek(file_, kTrackLengthOffset, SEEK_SET) != 0) fail();
    put(length);
    // Buffered data is flushed here, so a full disk may show only at this point.
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    if (error_ == 0) return std::nullopt;
    return "the MIDI file " + path_.string() +
           " could not be written completely: " + std::strerror(error_);
  }

 private:
  // Appends to event_, which the caller has cleared. A time earlier than the last event's gives a
  // delta of 0, as the tick never goes back.
  void delta_to(pc::Cycles t) {
    // From the absolute time each time, so rounding never adds up.
    const std::uint64_t tick = std::max(SmfTickAt(t), last_tick_);
    std::uint64_t delta = tick - last_tick_;
    // A delta time has at most four bytes: longer pauses (past seven hours)
    // are bridged with empty text events.
    while (delta > kMaxDelta) {
      PutVarLen(event_, kMaxDelta);
      event_.insert(event_.end(), {0xFF, 0x01, 0x00});
      delta -= kMaxDelta;
    }
    PutVarLen(event_, delta);
    last_tick_ = tick;
  }
  void track(const std::vector<std::uint8_t>& bytes) {
    put(bytes);
    track_bytes_ += static_cast<std::uint32_t>(bytes.size());
  }
  void put(const std::vector<std::uint8_t>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail();
  }
  void fail() {
    // Later failures leave the first error in place. EIO stands in when errno is 0, so that a
    // failure never looks like success.
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  }

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  MidiParser parser_;
  std::vector<std::uint8_t> event_;
  std::uint64_t last_tick_ = 0;
  pc::Cycles last_time_ = 0;
  std::uint32_t track_bytes_ = 0;
  int error_ = 0;  // the first failure's errno
};

}  // namespace

std::unique_ptr<MidiOutput> OpenSmfFile(const std::filesystem::path& path) {
  return std::make_unique<SmfFile>(path);
}

}  // namespace host
