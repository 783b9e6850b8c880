/*
 * Drives an 8250 serial port by register accesses and counts the modem-status changes it reports
 * by interrupt. The mainline and the interrupt handler share one MidiatorKitState held by the
 * machine, so mainline code that changes the counters does so inside Critical. Variant and port
 * are chosen while closed; MidiatorOpen then programs the port and hooks its vector, and
 * MidiatorStart turns counting on. Bytes go out by polling, not by interrupt.
 */
#include "pc/services/midiator_kit.h"

#include <bit>

#include "pc/machine.h"
#include "pc/services/cpu.h"
#include "pc/services/interrupts.h"
#include "pc/services/ports.h"

namespace pc {
namespace {

// 8250 registers, by offset from the port's base.
constexpr std::uint16_t kData = 0;
constexpr std::uint16_t kInterruptEnable = 1;
constexpr std::uint16_t kInterruptId = 2;
constexpr std::uint16_t kLineControl = 3;
constexpr std::uint16_t kModemControl = 4;
constexpr std::uint16_t kLineStatus = 5;
constexpr std::uint16_t kModemStatus = 6;

// While this bit is set in the line control register, offsets 0 and 1 address the divisor latch
// instead of data and interrupt enable.
constexpr std::uint8_t kDlab = 0x80;
constexpr std::uint8_t kEightNoneOne = 0x03;
constexpr std::uint8_t kDtr = 0x01;
constexpr std::uint8_t kRts = 0x02;
constexpr std::uint8_t kOut2 = 0x08;
constexpr std::uint8_t kModemStatusInterrupt = 0x08;
constexpr std::uint8_t kHoldingEmpty = 0x20;

constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint16_t kPicMask = 0x21;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

constexpr std::uint8_t kVariantFast = 0x67;  // 'g'
// The 8250 divides a 115,200 baud base rate: 115,200 / 3 = 38,400 and 115,200 / 12 = 9,600.
constexpr std::uint16_t kDivisorFast = 3;    // 38,400 baud
constexpr std::uint16_t kDivisorSlow = 12;   // 9,600 baud
constexpr std::uint16_t kSendChecks = 65535;
constexpr std::uint16_t kSendFailed = 0xFFFF;

struct PortWiring {
  std::uint16_t base = 0;
  int irq = 0;
};

constexpr PortWiring kPorts[2] = {{0x3F8, 4}, {0x2F8, 3}};

MidiatorKitState& Kit() { return Machine::current().midiator_kit(); }

// Any port number other than 2 selects the COM1 entry.
const PortWiring& Wiring(const MidiatorKitState& kit) { return kPorts[kit.port == 2 ? 1 : 0]; }

std::uint8_t LinesFor(const MidiatorKitState& kit) {
  // Gives 0x0B in normal use and 0x09 when probing, where RTS stays low.
  return static_cast<std::uint8_t>(kOut2 | kDtr | (kit.probe_lines ? 0 : kRts));
}

// Leftover events carry over to the next call. With 16 events per count, 20 events add one to the
// count and leave 4 waiting.
void CountLineEvents(MidiatorKitState& kit, int events) {
  for (int i = 0; i < events; ++i) {
    if (++kit.events_toward_count < kit.events_per_count) continue;
    kit.events_toward_count = 0;
    ++kit.count;
  }
}

// Serves every cause the port reports, then ends the interrupt.
void ServePort(std::uint16_t base) {
  MidiatorKitState& kit = Kit();
  for (;;) {
    const std::uint8_t id = InPort(base + kInterruptId);
    // Bit 0 is clear while a cause is pending. The loop runs until none is left, because the PIC
    // is edge-triggered: a line still held high would give no further edge.
    if ((id & 0x01) != 0) break;
    switch ((id >> 1) & 0x03) {
      case 0:
        // The low four bits flag which modem inputs changed, and reading the register clears them.
        // A value of 0x03 means two inputs changed and counts as two events.
        CountLineEvents(kit,
                        std::popcount(static_cast<unsigned>(InPort(base + kModemStatus) & 0x0F)));
        break;
      case 2:
        InPort(base + kData);  // the kit takes no MIDI in
        break;
      case 3:
        InPort(base + kLineStatus);
        break;
      default:
        break;  // transmitter empty: reading the cause was enough
    }
  }
  OutPort(kPicCommand, kEndOfInterrupt);
}

// A handler takes no arguments, so each port needs a function of its own to supply its base.
void ServeCom1() { ServePort(kPorts[0].base); }
void ServeCom2() { ServePort(kPorts[1].base); }

// Runs with interrupts off and puts the flags back afterwards.
template <typename Step>
void Critical(Step step) {
  // Restoring the saved flags, rather than simply enabling interrupts, keeps them off for a caller
  // that already had them off.
  const std::uint16_t flags = ReadFlags();
  DisableInterrupts();
  step();
  WriteFlags(flags);
}

}  // namespace

std::uint16_t MidiatorSetVariant(std::uint16_t code) {
  MidiatorKitState& kit = Kit();
  const std::uint16_t previous = kit.variant;
  // Only the low byte is kept, so 0x0167 selects the same variant as 0x67.
  if (!kit.open) kit.variant = static_cast<std::uint8_t>(code & 0xFF);
  return previous;
}

void MidiatorSetLineMode(std::uint16_t delay, std::uint16_t probe) {
  MidiatorKitState& kit = Kit();
  kit.line_delay = delay;
  kit.probe_lines = probe != 0;
}

std::uint16_t MidiatorOpen() {
  MidiatorKitState& kit = Kit();
  const PortWiring& port = Wiring(kit);
  Critical([&] {
    const std::uint16_t divisor = kit.variant == kVariantFast ? kDivisorFast : kDivisorSlow;
    OutPort(port.base + kLineControl, kDlab);
    OutPort(port.base + kData, static_cast<std::uint8_t>(divisor & 0xFF));
    OutPort(port.base + kInterruptEnable, static_cast<std::uint8_t>(divisor >> 8));
    // Clears the divisor latch bit as well as setting the format; without it the next write would
    // change the divisor's high byte instead of the interrupt enables.
    OutPort(port.base + kLineControl, kEightNoneOne);
    OutPort(port.base + kInterruptEnable, 0x00);
    OutPort(port.base + kModemControl, LinesFor(kit));
    // IRQ 0 to 7 sit at vectors 0x08 to 0x0F, so IRQ 4 gives 0x0C.
    const std::uint8_t vector = static_cast<std::uint8_t>(0x08 + port.irq);
    const InterruptHandler handler = port.irq == kPorts[0].irq ? &ServeCom1 : &ServeCom2;
    if (DosGetVector(vector) != handler) WriteInterruptVector(vector, handler);
    // Unmasked only after the handler is in place. For IRQ 4 this clears bit 0x10 and leaves the
    // other lines' bits as they were.
    OutPort(kPicMask, static_cast<std::uint8_t>(InPort(kPicMask) & ~(1u << port.irq)));
    kit.open = true;
  });
  return kit.port;
}

// Watches the tick count in the BIOS data area (0040:006C), halting between
// looks so that every interrupt is served on time meanwhile.
void MidiatorWaitTicks(std::uint16_t n) {
  Machine& m = Machine::current();
  // Only the low six bits count, so 64 becomes 0 and returns without waiting.
  int changes = n & 0x3F;
  const std::uint16_t flags = ReadFlags();
  // The tick count advances by interrupt and Halt wakes on one, so waiting with interrupts off
  // would never end.
  EnableInterrupts();
  std::uint32_t last = m.bios_tick_count();
  while (changes > 0) {
    Halt();
    const std::uint32_t now = m.bios_tick_count();
    // Other interrupts also end the halt, hence the comparison. The first change may come almost
    // at once, so n changes last between n - 1 and n tick periods.
    if (now != last) {
      last = now;
      --changes;
    }
  }
  WriteFlags(flags);
}

void MidiatorSetCountStep(std::uint16_t step) {
  MidiatorKitState& kit = Kit();
  Critical([&] {
    // A step of 0xF0 gives 256 - 240 = 16 events per count; 0 gives 256 and 0xFF gives 1.
    kit.events_per_count = static_cast<std::uint16_t>(256 - (step & 0xFF));
    kit.events_toward_count = 0;
  });
}

void MidiatorStart() {
  MidiatorKitState& kit = Kit();
  const std::uint16_t base = Wiring(kit).base;
  Critical([&] {
    kit.count = 0;
    kit.events_toward_count = 0;
    // Whatever the port holds from before is dropped.
    InPort(base + kLineStatus);
    InPort(base + kData);
    InPort(base + kInterruptId);
    InPort(base + kModemStatus);
    // DTR and RTS drop for the configured delay while OUT2 stays up; interrupts are enabled only
    // once the lines are set again.
    OutPort(base + kModemControl, kOut2);
    for (std::uint16_t i = 0; i < kit.line_delay; ++i) IoDelay();
    OutPort(base + kModemControl, LinesFor(kit));
    OutPort(base + kInterruptEnable, kModemStatusInterrupt);
  });
}

std::uint16_t MidiatorTakeCount() {
  MidiatorKitState& kit = Kit();
  std::uint16_t count = 0;
  // Reading and clearing happen as one step, so no event counted in between is lost. Events short
  // of a full count stay in events_toward_count.
  Critical([&] {
    count = kit.count;
    kit.count = 0;
  });
  return count;
}

// Leaves the lines and the counters alone; MidiatorStart enables the interrupt again.
void MidiatorPause() { OutPort(Wiring(Kit()).base + kInterruptEnable, 0x00); }

void MidiatorClose() {
  MidiatorKitState& kit = Kit();
  const std::uint16_t base = Wiring(kit).base;
  Critical([&] {
    OutPort(base + kInterruptEnable, 0x00);
    OutPort(base + kModemControl, 0x00);
    kit.open = false;
  });
}

std::uint16_t MidiatorSelectPort(std::uint16_t n) {
  MidiatorKitState& kit = Kit();
  // The number is only compared, not checked: on port 1, asking for 7 switches to port 2.
  if (!kit.open && n != kit.port) kit.port = kit.port == 1 ? 2 : 1;
  return kit.port;
}

std::uint16_t MidiatorSendByte(std::uint16_t output, std::uint16_t byte) {
  MidiatorKitState& kit = Kit();
  if (!kit.open || output != 0) return kSendFailed;
  const std::uint16_t base = Wiring(kit).base;
  for (std::uint16_t check = 0; check < kSendChecks; ++check) {
    // Writing before the holding register is empty would overwrite the byte still waiting there.
    if ((InPort(base + kLineStatus) & kHoldingEmpty) == 0) continue;
    const auto value = static_cast<std::uint8_t>(byte & 0xFF);
    OutPort(base + kData, value);
    Machine::current().trace().event("midi", value);
    return 0;
  }
  return kSendFailed;
}

}  // namespace pc
