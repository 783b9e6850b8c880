/*
 * Zeroes the sound globals in memory only: no port is written, no kit closed, no vector restored,
 * and the pitch tables need filling again.
 */
#include "sound/sound_reset.h"

#include <algorithm>
#include <iterator>

#include "sound/midiator.h"
#include "sound/note_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

void ResetSound() {
  OutputDevice = 0;
  MidiatorKitOpened = 0;
  std::fill(std::begin(PitDivisorTable), std::end(PitDivisorTable), 0);
  std::fill(std::begin(FmFnumLowTable), std::end(FmFnumLowTable), 0);
  std::fill(std::begin(FmKeyBlockTable), std::end(FmKeyBlockTable), 0);
  TimerDriver = TimerDriverState{};
}
