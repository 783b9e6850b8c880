#pragma once
// A real serial port behind a COM port: termios, raw 8N1 at a given speed.
// Bytes the UART transmits are written to it; the modem-control lines follow
// DTR and RTS; line events are the changes of its modem-status inputs (CTS,
// DSR, RI, DCD) as the kernel counts them (TIOCGICOUNT), or, where it does
// not count them, as seen between two looks (TIOCMGET). A port that tells
// neither, such as a pseudo-terminal, shows no line activity. At the end it
// sends Note Off for every key still sounding, so no note hangs.

#include <termios.h>

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "pc/host_interfaces.h"

namespace host {

class SerialTty final : public pc::SerialLink {
 public:
  static bool SupportsBaud(std::uint32_t baud);
  // Null, with the reason in error, when the port cannot be opened or set up.
  static std::unique_ptr<SerialTty> Open(const std::filesystem::path& path, std::uint32_t baud,
                                         std::string& error);
  ~SerialTty() override;
  SerialTty(const SerialTty&) = delete;
  SerialTty& operator=(const SerialTty&) = delete;

  void transmit(pc::Cycles t, std::uint8_t byte) override;
  void set_modem_control(pc::Cycles t, bool dtr, bool rts) override;
  std::uint32_t line_events(pc::Cycles since, pc::Cycles until) override;

 private:
  enum class LineWatch { kCounters, kStates, kNone };

  SerialTty(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  void send(std::uint8_t byte);
  // Writes what the port takes now without waiting.
  void flush();
  void follow_notes(std::uint8_t byte);
  std::uint32_t look_at_lines();

  int fd_;
  termios saved_;
  std::string pending_;
  // Sounding keys by channel, from the bytes sent.
  std::array<std::bitset<128>, 16> sounding_{};
  std::uint8_t running_status_ = 0;
  int data_bytes_ = 0;
  std::uint8_t key_ = 0;
  LineWatch watch_ = LineWatch::kCounters;
  std::uint64_t last_total_ = 0;
  bool have_last_ = false;
  std::chrono::steady_clock::time_point last_look_{};
};

}  // namespace host
