// A real tty behind a COM port, with a pseudo-terminal standing in for the
// serial port: the test holds the other end.
#include "host/serial/serial_tty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/serial/serial_link.h"
#include "support/program_run.h"

namespace {

// Owns the master end for its lifetime. If a step of the setup fails, path() stays empty, and a
// test has to check that before relying on the terminal.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The other end can be opened only after grantpt and unlockpt have both succeeded, so the path
    // is stored last.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      path_ = ptsname(master_);
    }
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  // A copy would close the same descriptor a second time in its destructor.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& path() const { return path_; }
  // What the port sent, read until nothing comes for a while.
  std::vector<std::uint8_t> received() const {
    std::vector<std::uint8_t> bytes;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      // 200 ms of silence ends the reading, and so does a failing poll.
      if (poll(&p, 1, 200) <= 0) break;
      std::uint8_t buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      // Once the other end is closed and its bytes are read, Linux reports an error here instead
      // of an end of file. Both mean that nothing more will come.
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

 private:
  int master_ = -1;
  std::string path_;
};

TEST(SerialTty, RawEightBitsNoParityOneStopBitAtTheSpeedGiven) {
  // Two speeds, so that a port which ignores the setting can't pass.
  for (const auto& [baud, speed] : {std::pair{38400u, B38400}, std::pair{9600u, B9600}}) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.path().empty());
    std::string error;
    auto tty = host::SerialTty::Open(pty.path(), baud, error);
    ASSERT_TRUE(tty) << error;
    // Terminal settings belong to the device, not to the descriptor, so a second descriptor sees
    // what SerialTty has set. The port must stay open meanwhile.
    const int fd = open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    EXPECT_EQ(cfgetospeed(&t), speed);
    // CSIZE masks a field of several bits, so it is compared with CS8 rather than tested for being
    // set.
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // Either flag would change binary data: ICRNL turns byte 13 into 10, and IXON takes 0x11 and
    // 0x13 as flow control.
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
  }
}

TEST(SerialTty, SendsTheBytesAndSilencesTheKeysStillSoundingAtTheEnd) {
  PseudoTerminal pty;
  std::string error;
  auto tty = host::SerialTty::Open(pty.path(), 38400, error);
  ASSERT_TRUE(tty) << error;
  // Channel 1 keys 60 and 64 (running status), channel 2 key 62, then 64
  // ended by a Note On of velocity 0 and a clock byte between.
  const std::vector<std::uint8_t> sent = {0x90, 60, 100,  64, 100,  0x91, 62, 1,
                                          0x90, 64, 0xF8, 0,  0x80, 61,   0};
  for (const std::uint8_t byte : sent) tty->transmit(0, byte);
  // A pseudo-terminal has no modem lines: no line activity, and setting
  // them does no harm.
  tty->set_modem_control(0, true, false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tty->line_events(0, 1), 0u);
    usleep(2000);
  }
  // Destroying the port is what sends the closing Note Offs, so this has to come before
  // received().
  tty.reset();
  std::vector<std::uint8_t> expected = sent;
  // Key 64 was ended by velocity 0, the clock byte between not disturbing the message, and the
  // Note Off for 61 ends nothing. That leaves key 60 on channel 1 and key 62 on channel 2,
  // silenced with 0x80 and 0x81.
  expected.insert(expected.end(), {0x80, 60, 0, 0x81, 62, 0});
  EXPECT_EQ(pty.received(), expected);
}

TEST(SerialTty, APortThatCannotBeOpenedIsNotThereWithOneWarning) {
  testing_support::TempDir dir;
  const std::string file = (dir.path() / "plain").string();
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // Two different failures: a directory can't be opened for writing, while the plain file opens
  // but is no terminal.
  for (const std::string& path : {dir.path().string(), file}) {
    SCOPED_TRACE(path);
    host::SerialSetting setting;
    setting.kind = host::SerialKind::kTty;
    setting.tty = path;
    testing::internal::CaptureStderr();
    const auto link = host::OpenSerialLink(setting, "KIVOPLAY_COM2", nullptr);
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(link, nullptr);
    EXPECT_NE(warning.find("KIVOPLAY_COM2"), std::string::npos) << warning;
    EXPECT_NE(warning.find(path), std::string::npos) << warning;
    // The first line break being the last character means exactly one line. The searches above
    // have already ruled out an empty warning.
    EXPECT_EQ(warning.find('\n'), warning.size() - 1) << warning;
  }
}

}  // namespace
