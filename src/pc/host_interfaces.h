#pragma once
// What the virtual PC needs from the real world, each behind a narrow interface.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "pc/clock.h"

namespace pc {

class VgaSurface;

// One key as the BIOS keyboard buffer holds it: a character code and a scan
// code. Extended keys have character code 0.
struct KeyStroke {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
};

// Shows the screen (a window), or keeps it to itself (headless).
class VideoSink {
 public:
  virtual ~VideoSink() = default;
  virtual void present(const VgaSurface& surface) = 0;
};

// Receives one finished trace line at a time.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void write_line(std::string_view line) = 0;
};

// Writes the screen as an image file.
class ScreenshotWriter {
 public:
  virtual ~ScreenshotWriter() = default;
  virtual void write(const VgaSurface& surface, const std::filesystem::path& path) = 0;
};

// What an input source may do to the machine.
class InputContext {
 public:
  virtual ~InputContext() = default;
  virtual Cycles now() const = 0;
  // No key is waiting in the BIOS keyboard buffer.
  virtual bool keyboard_idle() const = 0;
  // How many times the program has found the keyboard empty.
  virtual std::uint64_t empty_keyboard_seen() const { return 0; }
  virtual void press_key(KeyStroke key) = 0;
  // Ctrl-Break, Ctrl-C and closing the window all come here.
  virtual void press_break() = 0;
  virtual void save_screenshot(const std::filesystem::path& path) = 0;
};

// The printer on LPT1 as the BIOS printer service reaches it. Each call
// returns the BIOS status byte: 0x80 not busy, 0x40 acknowledge, 0x20 out of
// paper, 0x10 selected, 0x08 I/O error, 0x01 time-out (a ready, idle printer
// answers 0x90). A printer that cannot take a byte yet answers 0x10 alone
// (busy, selected, no error) without taking it; the BIOS then offers it again.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual std::uint8_t status(Cycles now) = 0;                    // service 2
  virtual std::uint8_t initialise(Cycles now) = 0;                // service 1
  virtual std::uint8_t print(Cycles now, std::uint8_t byte) = 0;  // service 0
  // Time passes with no byte (called by the machine at each BIOS tick), so a
  // destination can end a job after a pause.
  virtual void idle(Cycles now) { (void)now; }
  // The run ends: finish whatever job is open.
  virtual void close() {}
};

// Where the bytes leaving a MIDI interface (the MPU-401's data port in UART
// mode, or the MIDIATOR's output) go, each at its emulated time.
class MidiSink {
 public:
  virtual ~MidiSink() = default;
  virtual void midi_byte(Cycles t, std::uint8_t byte) = 0;
  // The interface was made ready to play at t (the MPU-401 entered UART
  // mode, the MIDIATOR's lines were set for playing): bytes may follow, so
  // a destination that is slow to open can open now.
  virtual void ready(Cycles t) { static_cast<void>(t); }
};

// What is plugged into a COM port, seen from the 8250 UART.
class SerialLink {
 public:
  virtual ~SerialLink() = default;
  // A byte left the UART's transmitter at t.
  virtual void transmit(Cycles t, std::uint8_t byte) = 0;
  // The modem-control outputs (DTR, RTS, OUT2) changed at t.
  virtual void set_modem_control(Cycles t, bool dtr, bool rts) = 0;
  // Changes of the modem-status inputs (CTS, DSR, RI, DCD) that happened in
  // (since, until]; the UART raises its modem-status interrupt for them.
  virtual std::uint32_t line_events(Cycles since, Cycles until) = 0;
  // The time of the first change after `after`, when the link knows it in
  // advance (a simulated device), so the virtual clock can stop there.
  virtual std::optional<Cycles> next_line_event(Cycles after) const {
    static_cast<void>(after);
    return std::nullopt;
  }
};

// A keyboard: the window, or a key script.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // at_keyboard: the program is polling or reading the keyboard right now.
  virtual void poll(InputContext& ctx, bool at_keyboard) = 0;
  // Emulated time of the next thing it will do, for the virtual clock.
  virtual std::optional<Cycles> next_due(const InputContext& ctx) const = 0;
  // Sleeps until the source has something to give or `max` has passed;
  // false, at once, from a source that cannot be waited on.
  virtual bool wait_for_input(std::chrono::milliseconds max) {
    static_cast<void>(max);
    return false;
  }
};

}  // namespace pc
