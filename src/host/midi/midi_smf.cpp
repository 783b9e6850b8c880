#include "host/midi/midi_smf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/files/write_all.h"
#include "host/midi/smf_writer.h"
#include "peripherals/midi/midi_parser.h"

namespace host {
namespace {

class SmfFileOutput final : public MidiOutput {
 public:
  SmfFileOutput(const std::filesystem::path& path, WriteFailures& failures)
      : path_(path), failures_(failures) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      throw std::runtime_error("cannot write the MIDI file " + path.string() + ": " +
                               std::strerror(errno));
    }
    SmfBytes head;
    PutSmfHeader(head, 0, 1, SmfDivision::TicksPerQuarter(kSmfTicksPerQuarter));
    PutSmfTrackHead(head, 0);  // the track's length, set at close
    track_start_ = static_cast<std::uint32_t>(head.size());
    if (put(head)) whole_ends_.push_back(track_start_);
    SmfBytes tempo;
    PutSmfDelta(tempo, 0);
    PutSmfEvent(tempo, SmfTempoEvent(0, kSmfTempoUsPerQuarter));
    track(tempo);
  }
  ~SmfFileOutput() override { close(last_time_); }
  SmfFileOutput(const SmfFileOutput&) = delete;
  SmfFileOutput& operator=(const SmfFileOutput&) = delete;

  void start(pc::Cycles now) override { static_cast<void>(now); }

  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    if (fd_ < 0 || error_ != 0) return;
    last_time_ = std::max(last_time_, t);
    std::optional<peripherals::MidiMessage> m = parser_.feed(byte);
    // Timing, transport and stray bytes have no event in a file; as escapes
    // they would make readers fail.
    if (!m || (m->kind != peripherals::MidiMessageKind::kChannel &&
               m->kind != peripherals::MidiMessageKind::kSysEx))
      return;
    event_.clear();
    delta_to(t);
    // A channel message as it is; system exclusive as 0xF0, its length and
    // the bytes after 0xF0.
    SmfEvent e;
    e.status = m->status();
    e.data.assign(m->bytes.begin() + 1, m->bytes.end());
    PutSmfEvent(event_, e);
    track(event_);
  }

  std::optional<std::string> close(pc::Cycles end) override {
    if (fd_ < 0) return std::nullopt;
    if (error_ == 0) {
      event_.clear();
      delta_to(std::max(end, last_time_));
      PutSmfEndOfTrack(event_);
      track(event_);
    }
    if (error_ == 0) {
      set_track_length(track_start_ + track_bytes_);
    } else {
      end_after_last_whole_event();
    }
    if (::close(fd_) != 0) fail();
    fd_ = -1;
    if (error_ != 0) failures_.report("the MIDI file", path_, std::strerror(error_));
    return std::nullopt;
  }

 private:
  void delta_to(pc::Cycles t) {
    // From the absolute time each time, so rounding never adds up.
    const std::uint64_t tick = std::max(SmfTickAt(t), last_tick_);
    // A delta time has at most four bytes: longer pauses (past seven hours)
    // are bridged with empty text events.
    PutSmfDelta(event_, tick - last_tick_);
    last_tick_ = tick;
  }
  void track(const std::vector<std::uint8_t>& bytes) {
    if (error_ != 0 || !put(bytes)) return;
    track_bytes_ += static_cast<std::uint32_t>(bytes.size());
    whole_ends_.push_back(track_start_ + track_bytes_);
    if (whole_ends_.size() > kWholeEndsKept) whole_ends_.erase(whole_ends_.begin());
  }
  // One event a write, so that a failure leaves whole events before it.
  bool put(const std::vector<std::uint8_t>& bytes) {
    const int error = WriteAll(fd_, bytes.data(), bytes.size()).error;
    if (error != 0 && error_ == 0) error_ = error;
    return error == 0;
  }
  void set_track_length(std::uint32_t file_bytes) {
    SmfBytes length;
    PutSmfBig(length, file_bytes - track_start_, 4);
    if (::pwrite(fd_, length.data(), length.size(), kSmfFirstTrackLengthOffset) !=
        static_cast<ssize_t>(length.size())) {
      fail();
    }
  }
  // After a failed write: the file ends with the last whole event that
  // leaves room for the end of the track within what the disk took.
  void end_after_last_whole_event() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return;
    SmfBytes end_of_track;
    PutSmfDelta(end_of_track, 0);
    PutSmfEndOfTrack(end_of_track);
    for (auto it = whole_ends_.rbegin(); it != whole_ends_.rend(); ++it) {
      if (*it + end_of_track.size() > static_cast<std::uint64_t>(st.st_size)) continue;
      if (::ftruncate(fd_, *it) != 0 ||
          ::pwrite(fd_, end_of_track.data(), end_of_track.size(), *it) !=
              static_cast<ssize_t>(end_of_track.size())) {
        return;
      }
      set_track_length(*it + static_cast<std::uint32_t>(end_of_track.size()));
      return;
    }
  }
  void fail() {
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  }

  // Every event has at least three bytes, so the end of the track fits
  // after one of the last three whole events.
  static constexpr std::size_t kWholeEndsKept = 3;

  std::filesystem::path path_;
  WriteFailures& failures_;
  int fd_ = -1;
  std::uint32_t track_start_ = 0;
  std::vector<std::uint32_t> whole_ends_;  // file offsets after the last whole events
  peripherals::MidiParser parser_;
  std::vector<std::uint8_t> event_;
  std::uint64_t last_tick_ = 0;
  pc::Cycles last_time_ = 0;
  std::uint32_t track_bytes_ = 0;
  int error_ = 0;  // the first failure's errno
};

}  // namespace

std::unique_ptr<MidiOutput> OpenSmfFile(const std::filesystem::path& path,
                                        WriteFailures& failures) {
  return std::make_unique<SmfFileOutput>(path, failures);
}

}  // namespace host
