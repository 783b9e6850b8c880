#include "sound/note_output.h"

#include "sound/fm.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

std::int16_t OutputDevice = 0;

namespace {

constexpr std::int16_t kSpeaker = 1;
constexpr std::int16_t kFm = 2;
constexpr std::int16_t kMidiator = 3;
constexpr std::int16_t kMpu = 4;

constexpr std::uint16_t kFmFnumLowRegister = 0xA0;
constexpr std::uint16_t kFmKeyBlockRegister = 0xB0;
// Key off, block 4, F-number bits 8 and 9 set, whatever the note was.
constexpr std::uint16_t kFmKeyOff = 0x11;

}  // namespace

void SoundNoteOn(std::uint16_t ticks, std::uint16_t pitch) {
  const std::uint16_t entry = PitchTableIndex(pitch);
  switch (OutputDevice) {
    case kSpeaker:
      SpeakerToneOn(ticks, PitDivisorTable[entry]);
      break;
    case kFm:
      FmWrite(kFmFnumLowRegister, FmFnumLowTable[entry]);
      FmWrite(kFmKeyBlockRegister, FmKeyBlockTable[entry]);
      TimerSetCountdown(ticks);
      break;
    case kMidiator:
    case kMpu:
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
    case kSpeaker:
      SpeakerToneOff();
      break;
    case kFm:
      FmWrite(kFmKeyBlockRegister, kFmKeyOff);
      break;
    default:
      break;
  }
  TimerSetCountdown(ticks);
}

void SoundRest(std::uint16_t ticks) {
  switch (OutputDevice) {
    case kFm:
      FmWrite(kFmKeyBlockRegister, kFmKeyOff);
      TimerSetCountdown(ticks);
      break;
    case kSpeaker:
    case kMidiator:
    case kMpu:
      TimerSetCountdown(ticks);
      break;
    default:
      break;
  }
}
