#include "sound/note_output.h"

#include "sound/fm.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

std::int16_t OutputDevice = 0;

namespace {

constexpr std::uint16_t kFmFnumLowRegister = 0xA0;
constexpr std::uint16_t kFmKeyBlockRegister = 0xB0;
// Key off, block 4, F-number bits 8 and 9 set, whatever the note was.
constexpr std::uint16_t kFmKeyOff = 0x11;

}  // namespace

void SoundNoteOn(std::uint16_t ticks, std::uint16_t pitch) {
  const std::uint16_t entry = PitchTableIndex(pitch);
  switch (OutputDevice) {
    case kDeviceSpeaker:
      SpeakerToneOn(ticks, PitDivisorTable[entry]);
      break;
    case kDeviceFm:
      FmWrite(kFmFnumLowRegister, FmFnumLowTable[entry]);
      FmWrite(kFmKeyBlockRegister, FmKeyBlockTable[entry]);
      TimerSetCountdown(ticks);
      break;
    case kDeviceMidiator:
    case kDeviceMpu:
      // The MIDI bytes belong to the MIDI output; the timing is theirs already.
      TimerSetCountdown(ticks);
      break;
    default:
      break;
  }
}

void SoundNoteOff(std::uint16_t ticks, std::uint16_t pitch) {
  static_cast<void>(pitch);  // the MIDI devices name the key it ended
  switch (OutputDevice) {
    case kDeviceSpeaker:
      SpeakerToneOff();
      break;
    case kDeviceFm:
      FmWrite(kFmKeyBlockRegister, kFmKeyOff);
      break;
    default:
      break;
  }
  TimerSetCountdown(ticks);
}

void SoundRest(std::uint16_t ticks) {
  switch (OutputDevice) {
    case kDeviceFm:
      FmWrite(kFmKeyBlockRegister, kFmKeyOff);
      TimerSetCountdown(ticks);
      break;
    case kDeviceSpeaker:
    case kDeviceMidiator:
    case kDeviceMpu:
      TimerSetCountdown(ticks);
      break;
    default:
      break;
  }
}
