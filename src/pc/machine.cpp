#include "pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "pc/dos_names.h"

namespace pc {
namespace {

Machine* g_current = nullptr;

constexpr auto kRealPollInterval = std::chrono::milliseconds(1);
constexpr auto kPresentInterval = std::chrono::milliseconds(16);
constexpr int kCom1Irq = 4;
constexpr int kCom2Irq = 3;
constexpr std::uint8_t kFirstIrqVector = 0x08;

// The sooner of two times, either of which may be absent.
std::optional<Cycles> Earliest(std::optional<Cycles> a, std::optional<Cycles> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

void WriteProcessStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

Machine::Machine(const MachineConfig& config, MachineHost host)
    : config_(config),
      host_(std::move(host)),
      clock_(config.clock),
      pit_(clock_, ports_),
      pic_(ports_),
      system_port_(clock_, ports_),
      cpu_(config.cpu),
      video_bios_(config.machine),
      drives_(config),
      far_heap_(config.far_heap_bytes),
      trace_(clock_, host_.trace),
      speaker_(pit_, system_port_, host_.sound),
      opl2_(clock_, ports_, trace_, host_.sound),
      com1_(clock_, ports_, Uart8250::kCom1Base, host_.com[0]),
      com2_(clock_, ports_, Uart8250::kCom2Base, host_.com[1]) {
  if (config.mpu401_present) mpu401_.emplace(clock_, ports_, trace_, host_.midi);
  vectors_[0x08] = &Machine::BiosTimerHandler;
  vectors_[kFirstIrqVector + kCom2Irq] = &Machine::BiosUnexpectedIrqHandler;
  vectors_[kFirstIrqVector + kCom1Irq] = &Machine::BiosUnexpectedIrqHandler;
  vectors_[0x23] = &Machine::DosBreakHandler;
  video_bios_.set_mode(video_bios_.start_mode());

  // DOS puts the full program path in the argument vector. One that DOS
  // could not hold (too long, or outside every drive) is reached through a
  // substituted drive, as SUBST would.
  const std::filesystem::path exe = config.program_path;
  std::optional<std::string> dos_path;
  if (config.program_drive != 0) {
    dos_path = std::string(1, static_cast<char>('A' + config.program_drive - 1)) + ":\\" +
               ValidDosName(exe.filename().string()).value_or("KIVOPLAY.EXE");
  } else {
    dos_path = drives_.dos_path_of(exe);
    if (!dos_path || dos_path->size() > 79) {
      const int drive = drives_.substitute(exe.parent_path());
      if (drive != 0) dos_path = drives_.dos_path_of(exe);
    }
  }
  dos_program_path_ = dos_path.value_or(exe.filename().string());
  g_current = this;
}

Machine::~Machine() {
  // Whatever the printer holds of an open job is finished, however the run ended.
  if (host_.lpt1 != nullptr) host_.lpt1->close();
  if (g_current == this) g_current = nullptr;
}

Machine& Machine::current() {
  if (g_current == nullptr) throw std::logic_error("no virtual PC is running");
  return *g_current;
}

bool Machine::has_current() { return g_current != nullptr; }

void Machine::set_vector(std::uint8_t number, InterruptHandler handler) {
  vectors_[number] = handler;
  trace_.event("vector", number);
}

void Machine::set_video_mode(std::uint8_t mode) {
  video_bios_.set_mode(mode);
  vga_.reset();
  teletype_.reset();
  graphics_ = GraphicsState{};
}

void Machine::write_stdout(std::string_view text) {
  (host_.write_stdout != nullptr ? host_.write_stdout : &WriteProcessStdout)(text);
  teletype_.write(vga_, text, 15);
}

void Machine::save_screenshot(const std::filesystem::path& path) {
  if (host_.screenshots != nullptr) host_.screenshots->write(vga_, path);
}

void Machine::bus_cycle() {
  // An ISA bus access takes about a microsecond, on either clock.
  clock_.advance_by(1);
  if (clock_.mode() == ClockMode::kReal) clock_.keep_near_real(kRealBusLeadCycles);
}

void Machine::sync() {
  if (in_hardware_interrupt_) return;
  clock_.follow_real();
  if (clock_.mode() == ClockMode::kReal) {
    const auto host_now = std::chrono::steady_clock::now();
    if (host_now - last_poll_ >= kRealPollInterval) {
      last_poll_ = host_now;
      poll_inputs(false);
    }
    present_if_due();
  }
  deliver_due();
}

void Machine::idle_point() {
  if (clock_.mode() == ClockMode::kVirtual) clock_.advance_by(kBiosCallCycles);
  sync();
  poll_inputs(true);
  deliver_due();
}

void Machine::wait_for_device() {
  sync();
  if (clock_.mode() == ClockMode::kVirtual) {
    poll_inputs(false);
    present_if_due();
    deliver_due();
  }
}

void Machine::halt() {
  sync();
  // A key typed is IRQ 1 and ends the halt; a key typed before and not yet
  // read does not. Not a look at the keyboard: a key script's screenshot
  // waits for one.
  const std::uint64_t typed = inputs_typed_;
  poll_inputs(false);
  if (inputs_typed_ != typed) return;
  std::optional<Cycles> next = next_interrupt();
  if (!next) return;
  // An input due before the next interrupt types a key then: IRQ 1.
  const std::optional<Cycles> input = next_input_due();
  const bool input_due = input && *input < *next;
  if (input_due) next = input;
  pass_time_until(*next);
  sync();
  if (input_due) {
    poll_inputs(false);
    deliver_due();
  }
}

void Machine::wait_for_key() {
  if (clock_.mode() == ClockMode::kReal) {
    sync();
    poll_inputs(true);
    if (input_waiting()) return;
    // The timer's ticks change neither the screen nor the sound while the
    // program waits for a key; a serial port's interrupts may (a MIDI
    // interface's driver), and an input's own due time is kept.
    rest(Earliest(next_serial_change(), next_input_due()));
    sync();
    poll_inputs(true);
    deliver_due();
    return;
  }
  if (next_interrupt()) {
    halt();
    return;
  }
  // Nothing will ever happen on its own: wait for the host (a window).
  present();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Machine::rest(std::optional<Cycles> until) {
  present();
  auto wait = std::chrono::duration_cast<std::chrono::microseconds>(kRestInterval);
  if (until) {
    const Cycles from = clock_.now();
    const Cycles ahead = std::min<Cycles>(*until > from ? *until - from : 0, kPitInputHz);
    wait = std::min(wait, std::chrono::microseconds(ahead * 1000000 / kPitInputHz));
  }
  if (wait.count() <= 0) return;
  // Rounded up: a 0 ms wait returns at once, and a key wait would spin.
  for (InputSource* input : host_.inputs) {
    if (input->wait_for_input(std::chrono::ceil<std::chrono::milliseconds>(wait))) {
      return;
    }
  }
  std::this_thread::sleep_for(wait);
}

void Machine::pass_time_until(Cycles due) {
  if (clock_.mode() == ClockMode::kVirtual) {
    clock_.advance_to(due);
  } else {
    present_if_due();
    clock_.sleep_until(due, std::chrono::microseconds(2000));
  }
}

std::optional<Cycles> Machine::next_interrupt() const {
  if (!cpu_.interrupts_enabled()) return std::nullopt;
  std::optional<Cycles> next = next_serial_change();
  if (!pic_.irq0_in_service()) next = Earliest(next, pending_irq0_.value_or(pit_.next_irq0()));
  return next;
}

std::optional<Cycles> Machine::next_serial_change() const {
  std::optional<Cycles> next;
  for (const int irq : {kCom1Irq, kCom2Irq}) {
    if (pic_.masked(irq) || pic_.blocked(irq)) continue;
    next = Earliest(next, (irq == kCom1Irq ? com1_ : com2_).next_change());
  }
  return next;
}

std::optional<Cycles> Machine::next_input_due() const {
  std::optional<Cycles> next;
  for (const InputSource* input : host_.inputs) next = Earliest(next, input->next_due(*this));
  return next;
}

void Machine::poll_inputs(bool at_keyboard) {
  for (InputSource* input : host_.inputs) input->poll(*this, at_keyboard);
}

void Machine::deliver_due() {
  if (in_hardware_interrupt_) return;
  for (;;) {
    if (!pending_irq0_ && pit_.next_irq0() <= clock_.now()) {
      pending_irq0_ = pit_.next_irq0();
      pit_.advance_irq0();
    }
    if (pending_irq0_ && cpu_.interrupts_enabled() && !pic_.irq0_in_service()) {
      const Cycles due = *pending_irq0_;
      pending_irq0_.reset();
      deliver_irq0(due);
      continue;
    }
    if (const auto irq = serial_request()) {
      deliver_irq(*irq);
      continue;
    }
    // A request that cannot be taken yet stays latched; further terminal
    // counts meanwhile are lost, as on a real 8259.
    while (pending_irq0_ && pit_.next_irq0() <= clock_.now()) pit_.advance_irq0();
    break;
  }
  // DOS takes Ctrl-Break at its next chance; the handler runs in the main
  // flow, so the timer keeps ticking while it works.
  if (break_pending_ && !in_break_) {
    break_pending_ = false;
    in_break_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{in_break_};
    vectors_[0x23]();
  }
}

void Machine::deliver_irq0(Cycles due) {
  pic_.begin_irq0();
  in_hardware_interrupt_ = true;
  clock_.set_event_time(due);
  struct Reset {
    Machine& m;
    ~Reset() {
      m.in_hardware_interrupt_ = false;
      m.clock_.set_event_time(std::nullopt);
    }
  } reset{*this};
  // The CPU clears IF on entry and IRET restores it.
  const bool interrupts_were_enabled = cpu_.interrupts_enabled();
  cpu_.set_interrupts_enabled(false);
  vectors_[0x08]();
  cpu_.set_interrupts_enabled(interrupts_were_enabled);
}

std::optional<int> Machine::serial_request() {
  if (com1_.quiet() && com2_.quiet() && !pic_.requested(kCom1Irq) && !pic_.requested(kCom2Irq)) {
    com_line_high_ = {};
    return std::nullopt;
  }
  for (int i = 0; i < 2; ++i) {
    Uart8250& uart = i == 0 ? com1_ : com2_;
    if (uart.quiet()) {
      com_line_high_[i] = false;
      continue;
    }
    uart.settle();
    const bool high = uart.irq_line();
    if (high && !com_line_high_[i]) pic_.request(i == 0 ? kCom1Irq : kCom2Irq);
    com_line_high_[i] = high;
  }
  if (!cpu_.interrupts_enabled()) return std::nullopt;
  for (const int irq : {kCom2Irq, kCom1Irq}) {
    if (pic_.requested(irq) && !pic_.masked(irq) && !pic_.blocked(irq)) return irq;
  }
  return std::nullopt;
}

void Machine::deliver_irq(int irq) {
  pic_.begin(irq);
  in_hardware_interrupt_ = true;
  struct Reset {
    Machine& m;
    ~Reset() { m.in_hardware_interrupt_ = false; }
  } reset{*this};
  cpu_.set_interrupts_enabled(false);
  vectors_[kFirstIrqVector + irq]();
  cpu_.set_interrupts_enabled(true);
}

void Machine::present() {
  if (host_.video == nullptr || vga_.generation() == presented_generation_) return;
  presented_generation_ = vga_.generation();
  last_present_ = std::chrono::steady_clock::now();
  host_.video->present(vga_);
}

void Machine::present_if_due() {
  if (std::chrono::steady_clock::now() - last_present_ >= kPresentInterval) present();
}

// The BIOS's own interrupt 8 handler: counts the time of day and
// acknowledges the interrupt.
void Machine::BiosTimerHandler() {
  Machine& m = current();
  ++m.bios_ticks_;
  if (m.bios_ticks_ >= 0x1800B0) m.bios_ticks_ = 0;  // midnight
  if (m.host_.lpt1 != nullptr) m.host_.lpt1->idle(m.clock_.event_time());
  m.pic_.end_of_interrupt();
}

// The BIOS's handler of a hardware interrupt nobody has claimed.
void Machine::BiosUnexpectedIrqHandler() { current().pic_.end_of_interrupt(); }

// DOS's own Ctrl-Break handler ends the program.
void Machine::DosBreakHandler() { throw ProcessExit{0}; }

}  // namespace pc
