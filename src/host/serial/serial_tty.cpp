/*
 * Passes bytes on to a real port without making the sender wait, and reports changes on the port's
 * input lines. Each transmitted byte first updates the note table and then joins pending_, so
 * bytes the port did not take go out ahead of later ones. Line watching starts with the kernel's
 * counters and steps down to comparing states, then to nothing, as the ioctls fail. The destructor
 * uses the note table to silence held keys before it restores the saved terminal settings.
 */
#include "host/serial/serial_tty.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace host {
namespace {

// termios takes speed codes, not plain rates, so a rate is usable only when it has a row here.
constexpr std::pair<std::uint32_t, speed_t> kSpeeds[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {2400, B2400},
    {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The lines are looked at no more often than this: each look is a system call.
constexpr auto kLookInterval = std::chrono::milliseconds(1);
// How long the end waits for the port to take the last bytes.
constexpr int kDrainMs = 500;

speed_t SpeedOf(std::uint32_t baud) {
  for (const auto& [rate, speed] : kSpeeds) {
    if (rate == baud) return speed;
  }
  return B38400;
}

}  // namespace

bool SerialTty::SupportsBaud(std::uint32_t baud) {
  for (const auto& [rate, speed] : kSpeeds) {
    if (rate == baud) return true;
  }
  return false;
}

std::unique_ptr<SerialTty> SerialTty::Open(const std::filesystem::path& path, std::uint32_t baud,
                                           std::string& error) {
  // O_NONBLOCK keeps the open from waiting for a carrier and makes later writes return at once;
  // O_NOCTTY keeps the port from becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    // The message is built before close, which may change errno.
    error = std::string("not a terminal: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  termios raw = saved;
  cfmakeraw(&raw);
  // Hardware flow control goes off so that RTS is left to set_modem_control, and CLOCAL makes the
  // port ignore the carrier line.
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  raw.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetispeed(&raw, SpeedOf(baud));
  cfsetospeed(&raw, SpeedOf(baud));
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    error = std::string("cannot set it to raw 8N1: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SerialTty>(new SerialTty(fd, saved));
}

SerialTty::~SerialTty() {
  for (int channel = 0; channel < 16; ++channel) {
    for (int key = 0; key < 128; ++key) {
      if (!sounding_[channel][key]) continue;
      // Key 60 held on channel index 2 becomes the three bytes 0x82, 60, 0.
      pending_.push_back(static_cast<char>(0x80 | channel));
      pending_.push_back(static_cast<char>(key));
      pending_.push_back(0);
    }
  }
  flush();
  // At most 50 rounds of 10 ms, so a port that takes nothing does not hold this loop for ever.
  for (int waited = 0; !pending_.empty() && waited < kDrainMs; waited += 10) {
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 10) > 0) flush();
  }
  // Bytes the kernel has accepted may still be waiting to leave; they must go out before the old
  // speed is restored.
  tcdrain(fd_);
  tcsetattr(fd_, TCSANOW, &saved_);
  ::close(fd_);
}

void SerialTty::transmit(pc::Cycles, std::uint8_t byte) {
  follow_notes(byte);
  send(byte);
}

void SerialTty::send(std::uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  flush();
}

void SerialTty::flush() {
  while (!pending_.empty()) {
    const ssize_t n = ::write(fd_, pending_.data(), pending_.size());
    if (n <= 0) return;  // full for now (or gone); tried again with the next byte
    pending_.erase(0, static_cast<std::size_t>(n));
  }
}

// Note On and Note Off, running status included; other messages pass.
void SerialTty::follow_notes(std::uint8_t byte) {
  if (byte >= 0xF8) return;  // real-time bytes leave running status alone
  if (byte >= 0x80) {
    // Bytes 0xF0 to 0xF7 cancel running status, so data after them is ignored until the next
    // channel status.
    running_status_ = byte < 0xF0 ? byte : 0;
    data_bytes_ = 0;
    return;
  }
  const std::uint8_t kind = running_status_ & 0xF0;
  if (kind != 0x80 && kind != 0x90) return;
  if (data_bytes_ == 0) {
    key_ = byte;
    data_bytes_ = 1;
    return;
  }
  // Back to zero, so the next pair needs no new status: after 0x90, the bytes 60 100 60 0 turn key
  // 60 on and then off, since velocity 0 counts as off.
  data_bytes_ = 0;
  sounding_[running_status_ & 0x0F][key_] = kind == 0x90 && byte != 0;
}

void SerialTty::set_modem_control(pc::Cycles, bool dtr, bool rts) {
  int set = 0;
  int clear = 0;
  (dtr ? set : clear) |= TIOCM_DTR;
  (rts ? set : clear) |= TIOCM_RTS;
  // A port without these lines (a pseudo-terminal) refuses; nothing to do then.
  if (set != 0) ::ioctl(fd_, TIOCMBIS, &set);
  if (clear != 0) ::ioctl(fd_, TIOCMBIC, &clear);
}

// The pacing uses the host's clock, not the times passed in. Counted events are not lost by a
// skipped look, as the next one reports the whole difference.
std::uint32_t SerialTty::line_events(pc::Cycles, pc::Cycles) {
  if (watch_ == LineWatch::kNone) return 0;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_look_ < kLookInterval) return 0;
  last_look_ = now;
  return look_at_lines();
}

std::uint32_t SerialTty::look_at_lines() {
  std::uint64_t total = 0;
  if (watch_ == LineWatch::kCounters) {
    serial_icounter_struct counters{};
    if (::ioctl(fd_, TIOCGICOUNT, &counters) == 0) {
      total = static_cast<std::uint64_t>(counters.cts) + static_cast<std::uint64_t>(counters.dsr) +
              static_cast<std::uint64_t>(counters.rng) + static_cast<std::uint64_t>(counters.dcd);
    } else {
      watch_ = LineWatch::kStates;
      // A sum of counters cannot be compared with a set of state bits, so the baseline is dropped
      // and the first state look reports 0.
      have_last_ = false;
    }
  }
  if (watch_ == LineWatch::kStates) {
    int states = 0;
    if (::ioctl(fd_, TIOCMGET, &states) != 0) {
      watch_ = LineWatch::kNone;
      return 0;
    }
    states &= TIOCM_CTS | TIOCM_DSR | TIOCM_RI | TIOCM_CD;
    // Changes are counted from the bits that differ from the last look.
    const std::uint64_t before = last_total_;
    total = static_cast<std::uint64_t>(states);
    // CTS and DSR before, DSR and CD now: two bits differ, so the result is 2.
    const std::uint32_t changed =
        have_last_ ? static_cast<std::uint32_t>(std::popcount(before ^ total)) : 0;
    last_total_ = total;
    have_last_ = true;
    return changed;
  }
  const std::uint32_t events = have_last_ ? static_cast<std::uint32_t>(total - last_total_) : 0;
  last_total_ = total;
  have_last_ = true;
  return events;
}

}  // namespace host
