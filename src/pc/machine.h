#pragma once
// The virtual PC: its devices, its services and the delivery of interrupts.
// The program reaches it through the free functions of the service headers
// under pc/services/, each of which first calls sync().

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "pc/devices/cpu_flags.h"
#include "pc/devices/keyboard_buffer.h"
#include "pc/devices/mpu401.h"
#include "pc/devices/opl2.h"
#include "pc/devices/pic.h"
#include "pc/devices/pit.h"
#include "pc/devices/speaker.h"
#include "pc/devices/system_port.h"
#include "pc/devices/teletype.h"
#include "pc/devices/uart8250.h"
#include "pc/devices/vga_fonts.h"
#include "pc/devices/vga_surface.h"
#include "pc/devices/video_bios.h"
#include "pc/dos_drives.h"
#include "pc/far_heap_blocks.h"
#include "pc/host_interfaces.h"
#include "pc/machine_config.h"
#include "pc/midiator_kit_state.h"
#include "pc/port_bus.h"
#include "pc/services/graphics.h"
#include "pc/services/interrupts.h"
#include "pc/sound_events.h"
#include "pc/trace.h"

namespace pc {

// Thrown by DosExit and caught by the entry, so the host can finish its work
// (flush the trace, close the window) before the process ends.
struct ProcessExit {
  int code = 0;
};

struct MachineHost {
  VideoSink* video = nullptr;       // null: nothing shown
  TraceSink* trace = nullptr;       // null: no trace
  SoundEventSink* sound = nullptr;  // null: the sound goes nowhere
  MidiSink* midi = nullptr;         // null: MIDI bytes go nowhere
  // What is plugged into COM1 and COM2; null: nothing.
  std::array<SerialLink*, 2> com{};
  ScreenshotWriter* screenshots = nullptr;
  std::vector<InputSource*> inputs;
  PrinterPort* lpt1 = nullptr;  // null: no printer port
  // Standard output of the process; null writes to stdout.
  void (*write_stdout)(std::string_view) = nullptr;
};

class Machine final : public InputContext {
 public:
  Machine(const MachineConfig& config, MachineHost host);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine the program's calls reach.
  static Machine& current();
  static bool has_current();

  // Runs the interrupt handlers that have fallen due, then returns. Called
  // first by every service the program uses.
  void sync();
  // The program polls or reads the keyboard, or reads the BIOS tick count:
  // a BIOS call's worth of time passes and inputs are polled. However many
  // polls come in a row, each costs only that: waiting is done with halt().
  void idle_point();
  // One port access's worth of bus time on the virtual clock.
  void bus_cycle();
  // A name looked up on the disk, on the virtual clock.
  void disk_lookup() {
    if (clock_.mode() == ClockMode::kVirtual) clock_.advance_by(kDiskLookupCycles);
  }
  // The main flow waits on a device (a printer that cannot take a byte yet):
  // the window stays shown and its keys and closing are still taken.
  void wait_for_device();
  // HLT: waits for the next interrupt (the timer's, a serial port's, or a
  // key typed, which is IRQ 1).
  void halt();
  // The BIOS waits for a key. On the real clock the host sleeps until an
  // input arrives, the ticks meanwhile catching up, in order, when it wakes;
  // otherwise it halts.
  void wait_for_key();
  // The longest the real clock rests at a time while the program waits for
  // a key: a signal or a job's end is seen within it.
  static constexpr auto kRestInterval = std::chrono::milliseconds(100);
  // How far bus time may run the real clock ahead of the host's (about 1 ms).
  static constexpr Cycles kRealBusLeadCycles = 1193;
  // What a keyboard or tick-count BIOS call takes, in PIT cycles (about
  // 3.4 us).
  static constexpr Cycles kBiosCallCycles = 4;
  // A DOS call that looks up a name on the disk (open, directory search)
  // takes about a millisecond from the disk cache, so a loop of them lets
  // time pass as it would on a PC.
  static constexpr Cycles kDiskLookupCycles = 1193;

  // Devices and services.
  Clock& clock() { return clock_; }
  const MachineConfig& config() const { return config_; }
  PortBus& ports() { return ports_; }
  Pit& pit() { return pit_; }
  Pic& pic() { return pic_; }
  SystemPort& system_port() { return system_port_; }
  CpuFlags& cpu() { return cpu_; }
  KeyboardBuffer& keyboard() { return keyboard_; }
  VideoBios& video_bios() { return video_bios_; }
  DosDrives& drives() { return drives_; }
  FarHeap& far_heap() { return far_heap_; }
  VgaSurface& vga() { return vga_; }
  const VgaSurface& vga() const { return vga_; }
  VgaFonts& fonts() { return fonts_; }
  GraphicsState& graphics() { return graphics_; }
  Teletype& teletype() { return teletype_; }
  Trace& trace() { return trace_; }
  Speaker& speaker() { return speaker_; }
  Opl2& opl2() { return opl2_; }
  PrinterPort* printer() { return host_.lpt1; }
  Mpu401* mpu401() { return mpu401_ ? &*mpu401_ : nullptr; }
  // COM1 (index 0) and COM2 (index 1).
  Uart8250& com(int index) { return index == 0 ? com1_ : com2_; }
  MidiatorKitState& midiator_kit() { return midiator_kit_; }

  // Interrupt vector table.
  InterruptHandler vector(std::uint8_t number) const { return vectors_[number]; }
  void set_vector(std::uint8_t number, InterruptHandler handler);

  // Sets a video mode through the BIOS: the screen is cleared and the text
  // cursor goes home.
  void set_video_mode(std::uint8_t mode);
  // Standard output: process output and the teletype.
  void write_stdout(std::string_view text);
  // The DOS form of the program path, as DOS puts it in the argument vector.
  const std::string& dos_program_path() const { return dos_program_path_; }
  // Shows the screen now if it changed.
  void present();

  // BIOS data area: the tick count at 0040:006C.
  std::uint32_t bios_tick_count() const { return bios_ticks_; }

  // InputContext
  Cycles now() const override { return clock_.now(); }
  bool keyboard_idle() const override {
    return keyboard_.empty() && !keyboard_.console_pending_scan;
  }
  std::uint64_t empty_keyboard_seen() const override { return keyboard_.empty_seen; }
  void press_key(KeyStroke key) override {
    keyboard_.push(key);
    ++inputs_typed_;
  }
  void press_break() override {
    break_pending_ = true;
    ++inputs_typed_;
  }
  void save_screenshot(const std::filesystem::path& path) override;

 private:
  static void BiosTimerHandler();
  static void DosBreakHandler();
  static void BiosUnexpectedIrqHandler();

  void deliver_due();
  void deliver_irq0(Cycles due);
  // The serial ports: their lines latched into the PIC, and the highest
  // request the CPU may take now, if any.
  std::optional<int> serial_request();
  void deliver_irq(int irq);
  void poll_inputs(bool at_keyboard);
  std::optional<Cycles> next_interrupt() const;
  // The earliest change of an unmasked, unblocked serial port's lines, and
  // the earliest time an input source is due.
  std::optional<Cycles> next_serial_change() const;
  std::optional<Cycles> next_input_due() const;
  // The virtual clock jumps to due; the real one sleeps towards it, a little
  // at a time so the window stays alive.
  void pass_time_until(Cycles due);
  // A key or a break has come in and the program has yet to take it.
  bool input_waiting() const { return !keyboard_.empty() || break_pending_; }
  // Real clock: the host sleeps until an input or `until`, at most
  // kRestInterval.
  void rest(std::optional<Cycles> until);
  void present_if_due();

  MachineConfig config_;
  MachineHost host_;
  Clock clock_;
  PortBus ports_;
  Pit pit_;
  Pic pic_;
  SystemPort system_port_;
  CpuFlags cpu_;
  KeyboardBuffer keyboard_;
  VideoBios video_bios_;
  DosDrives drives_;
  FarHeap far_heap_;
  VgaSurface vga_;
  VgaFonts fonts_;
  GraphicsState graphics_;
  Teletype teletype_;
  Trace trace_;
  Speaker speaker_;
  Opl2 opl2_;
  std::optional<Mpu401> mpu401_;
  Uart8250 com1_;
  Uart8250 com2_;
  std::array<bool, 2> com_line_high_{};
  MidiatorKitState midiator_kit_;
  std::array<InterruptHandler, 256> vectors_{};
  std::string dos_program_path_;

  std::uint32_t bios_ticks_ = 0;
  std::optional<Cycles> pending_irq0_;
  bool in_hardware_interrupt_ = false;
  bool in_break_ = false;
  bool break_pending_ = false;
  // Keys and breaks that came in, for the halt they end.
  std::uint64_t inputs_typed_ = 0;
  std::uint64_t presented_generation_ = ~std::uint64_t{0};
  std::chrono::steady_clock::time_point last_present_{};
  std::chrono::steady_clock::time_point last_poll_{};
};

}  // namespace pc
