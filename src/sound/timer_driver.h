#pragma once
// The timer driver: the system timer sped up sixteen-fold, the tick countdown
// every wait rests on, the Ctrl-Break hook and the speaker tone.

#include <cstdint>

#include "pc/services/interrupts.h"

// Driver state, reached directly by the interrupt handlers; zero at load.
struct TimerDriverState {
  pc::InterruptHandler old_timer_vector = nullptr;
  pc::InterruptHandler old_break_vector = nullptr;
  std::uint16_t countdown = 0;
  std::int16_t divider = 0;
  std::uint16_t step_target = 0;
  std::uint8_t gate_on_value = 0;
  std::uint8_t gate_off_value = 0;
  std::int8_t step_phase = 0;
};
extern TimerDriverState TimerDriver;

std::int16_t TimerInstall();
std::int16_t TimerRemove();
std::int16_t TimerSetCountdown(std::uint16_t ticks);
std::uint16_t TimerGetCountdown();
// Waits until the saved vectors and the BIOS timer rate are back.
void TimerAwaitRestore();

std::int16_t SpeakerToneOn(std::uint16_t ticks, std::uint16_t divisor);
std::int16_t SpeakerToneOff();

// Interrupt handlers.
void TimerTick();
void TimerRestoreTick();
void BreakHandler();
