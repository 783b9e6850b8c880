/*
 * Runs the system timer at sixteen times its usual rate and hands every sixteenth tick to the
 * handler that was there before, so the BIOS clock keeps its pace. Each tick also lowers the
 * countdown, which both the waits and the speaker gate loops measure time by. Removal takes two
 * stages: TimerRemove or Ctrl-Break swaps in a second handler, and that handler puts the rate and
 * the vectors back at the end of a sixteen-tick group. TimerAwaitRestore waits for that second
 * stage.
 */
#include "sound/timer_driver.h"

#include "pc/services/cpu.h"
#include "pc/services/ports.h"
#include "shell/program_shutdown.h"

TimerDriverState TimerDriver;

namespace {

constexpr std::uint8_t kTimerVector = 0x08;
constexpr std::uint8_t kBreakVector = 0x23;
constexpr std::uint16_t kPitChannel0 = 0x40;
constexpr std::uint16_t kPitChannel2 = 0x42;
constexpr std::uint16_t kPitControl = 0x43;
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint16_t kSystemPort = 0x61;
// Channel 2, low byte then high byte, mode 3 square wave, binary count.
constexpr std::uint8_t kChannel2SquareWave = 0xB6;
constexpr std::int16_t kTicksPerBiosTick = 16;
constexpr std::uint16_t kStepLoopTicks = 20;

// Loads the step target and both gate values from the live port.
void BeginStepLoop() {
  // From a countdown of 100 the target is 80, and the loop ends when the ticks bring it there.
  TimerDriver.step_target = static_cast<std::uint16_t>(TimerDriver.countdown - kStepLoopTicks);
  // Bits 0 and 1 open the speaker path; the port's other bits are kept as read.
  TimerDriver.gate_on_value = pc::InPort(kSystemPort) | 0x03;
  TimerDriver.gate_off_value = pc::InPort(kSystemPort) & 0xFC;
}

// Seven gate-on writes to one gate-off, for 20 ticks; ends closed.
void SpeakerGateOff() {
  BeginStepLoop();
  while (TimerDriver.countdown > TimerDriver.step_target) {
    if (TimerDriver.step_phase >= 7) {
      TimerDriver.step_phase = 0;
      pc::OutPort(kSystemPort, TimerDriver.gate_off_value);
    } else {
      pc::OutPort(kSystemPort, TimerDriver.gate_on_value);
      ++TimerDriver.step_phase;
    }
  }
  // The loop can stop on either kind of write, so the final state is set explicitly.
  pc::OutPort(kSystemPort, TimerDriver.gate_off_value);
}

// Alternating gate writes for 20 ticks; ends open.
void SpeakerGateOn() {
  BeginStepLoop();
  while (TimerDriver.countdown > TimerDriver.step_target) {
    // Both loops share step_phase, so a count left by SpeakerGateOff makes the first write here a
    // gate-off.
    if (TimerDriver.step_phase != 0) {
      pc::OutPort(kSystemPort, TimerDriver.gate_off_value);
      TimerDriver.step_phase = 0;
    } else {
      pc::OutPort(kSystemPort, TimerDriver.gate_on_value);
      TimerDriver.step_phase = 1;
    }
  }
  pc::OutPort(kSystemPort, TimerDriver.gate_on_value);
}

}  // namespace

// Call it once per removal: a second call in between would save TimerTick as the old handler, and
// TimerTick would then call itself.
std::int16_t TimerInstall() {
  const std::uint16_t flags = pc::ReadFlags();
  TimerDriver.old_break_vector = pc::DosGetVector(kBreakVector);
  TimerDriver.old_timer_vector = pc::DosGetVector(kTimerVector);
  pc::DisableInterrupts();
  // Must be set before TimerTick goes in, which counts down from it.
  TimerDriver.divider = kTicksPerBiosTick;
  // Divisor 4096; channel 0 keeps the counting mode the BIOS set.
  pc::OutPort(kPitChannel0, 0x00);
  pc::IoDelay();
  // Low byte 0x00 and high byte 0x10 make 0x1000, or 4096, a sixteenth of the full 65536.
  pc::OutPort(kPitChannel0, 0x10);
  pc::WriteInterruptVector(kTimerVector, &TimerTick);
  pc::WriteInterruptVector(kBreakVector, &BreakHandler);
  pc::EnableInterrupts();
  pc::WriteFlags(flags);
  return 0;
}

// Only swaps the handler. The old vectors and rate return some ticks later, so use
// TimerAwaitRestore before relying on them.
std::int16_t TimerRemove() {
  const std::uint16_t flags = pc::ReadFlags();
  pc::DisableInterrupts();
  pc::WriteInterruptVector(kTimerVector, &TimerRestoreTick);
  pc::EnableInterrupts();
  pc::WriteFlags(flags);
  return 0;
}

std::int16_t TimerSetCountdown(std::uint16_t ticks) {
  TimerDriver.countdown = ticks;
  return 0;
}

std::uint16_t TimerGetCountdown() {
  // Reading the countdown is where a busy wait gives the timer its chance.
  pc::IoDelay();
  return TimerDriver.countdown;
}

void TimerAwaitRestore() {
  if (TimerDriver.old_timer_vector == nullptr) return;  // never installed
  const std::uint16_t flags = pc::ReadFlags();
  // The restoring happens inside a timer interrupt, so interrupts must be on. TimerRestoreTick
  // must already be installed, or the vector never changes and the wait does not end.
  pc::EnableInterrupts();
  while (pc::DosGetVector(kTimerVector) != TimerDriver.old_timer_vector) pc::Halt();
  pc::WriteFlags(flags);
}

void TimerTick() {
  // Stops at 0 instead of wrapping to 65535, so a finished wait stays finished.
  if (TimerDriver.countdown != 0) --TimerDriver.countdown;
  if (--TimerDriver.divider == 0) {
    TimerDriver.divider = kTicksPerBiosTick;
    TimerDriver.old_timer_vector();  // it acknowledges the interrupt itself
    return;
  }
  pc::OutPort(kPicCommand, kEndOfInterrupt);
}

// With divider at 5, four ticks bring it to 1 and the fifth restores everything. The countdown
// stands still while this handler is in place.
void TimerRestoreTick() {
  if (TimerDriver.divider < 1) {
    TimerDriver.divider = kTicksPerBiosTick;
  } else if (TimerDriver.divider > 1) {
    --TimerDriver.divider;
  } else {
    pc::DisableInterrupts();
    pc::OutPort(kPitChannel0, 0x00);
    pc::IoDelay();
    // A divisor of 0 counts as 65536, the BIOS rate.
    pc::OutPort(kPitChannel0, 0x00);
    pc::WriteInterruptVector(kTimerVector, TimerDriver.old_timer_vector);
    pc::WriteInterruptVector(kBreakVector, TimerDriver.old_break_vector);
    pc::EnableInterrupts();
    TimerDriver.divider = 0;
  }
  pc::OutPort(kPicCommand, kEndOfInterrupt);
}

void BreakHandler() {
  const std::uint16_t flags = pc::ReadFlags();
  pc::DisableInterrupts();
  pc::WriteInterruptVector(kTimerVector, &TimerRestoreTick);
  pc::EnableInterrupts();
  ProgramShutdown();
  pc::WriteFlags(flags);
  // DOS's own handler ends the process; the timer must be back first.
  TimerAwaitRestore();
  TimerDriver.old_break_vector();
}

std::int16_t SpeakerToneOn(std::uint16_t ticks, std::uint16_t divisor) {
  pc::OutPort(kPitControl, kChannel2SquareWave);
  SpeakerGateOff();
  // The control word asks for low byte first: 2712 (0x0A98), for 440 Hz, goes out as 0x98, then
  // 0x0A.
  pc::OutPort(kPitChannel2, divisor & 0xFF);
  pc::IoDelay();
  pc::OutPort(kPitChannel2, divisor >> 8);
  SpeakerGateOn();
  // Loaded last, since both gate loops above spend ticks of the old countdown.
  TimerDriver.countdown = ticks;
  return 0;
}

std::int16_t SpeakerToneOff() {
  pc::OutPort(kPitControl, kChannel2SquareWave);
  SpeakerGateOff();
  return 0;
}
