/*
 * Sends a note, a note's end or a rest to the selected device and starts the countdown for it. The
 * tables turn the pitch into register values for the speaker and the FM chip, while the two MIDI
 * devices get a key computed from it. A note's end needs the pitch its start had, because the MIDI
 * messages name the key to release.
 */
#include "sound/note_output.h"

#include "pc/services/midiator_kit.h"
#include "sound/fm.h"
#include "sound/mpu401_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

std::int16_t OutputDevice = 0;

namespace {

constexpr std::uint16_t kFmFnumLowRegister = 0xA0;
constexpr std::uint16_t kFmKeyBlockRegister = 0xB0;
// Key off, block 4, F-number bits 8 and 9 set, whatever the note was.
constexpr std::uint16_t kFmKeyOff = 0x11;

// One voice on MIDI channel 1, every message with its status byte.
constexpr std::uint16_t kMidiNoteOn = 0x90;
constexpr std::uint16_t kMidiNoteOff = 0x80;
constexpr std::uint16_t kMidiOnVelocity = 0x40;
constexpr std::uint16_t kMidiOffVelocity = 0x00;
constexpr std::uint16_t kMidiatorOutput = 0;

// Pitch 38 becomes key 69, the A at 440 Hz, in step with the numbering of the pitch tables.
std::uint16_t MidiKey(std::uint16_t pitch) { return (pitch + 31) & 0xFF; }

void MidiatorMessage(std::uint16_t status, std::uint16_t key, std::uint16_t velocity) {
  pc::MidiatorSendByte(kMidiatorOutput, status);
  pc::MidiatorSendByte(kMidiatorOutput, key);
  pc::MidiatorSendByte(kMidiatorOutput, velocity);
}

void MpuMessage(std::uint16_t status, std::uint16_t key, std::uint16_t velocity) {
  MpuWriteData(status);
  MpuWriteData(key);
  MpuWriteData(velocity);
}

}  // namespace

void SoundNoteOn(std::uint16_t ticks, std::uint16_t pitch) {
  const std::uint16_t entry = PitchTableIndex(pitch);
  switch (OutputDevice) {
    case kDeviceSpeaker:
      // No TimerSetCountdown here: SpeakerToneOn loads the ticks itself once its gate loops are
      // done.
      SpeakerToneOn(ticks, PitDivisorTable[entry]);
      break;
    case kDeviceFm:
      FmWrite(kFmFnumLowRegister, FmFnumLowTable[entry]);
      // This register carries the key-on bit, so the low F-number byte has to be written before
      // it.
      FmWrite(kFmKeyBlockRegister, FmKeyBlockTable[entry]);
      TimerSetCountdown(ticks);
      break;
    case kDeviceMidiator:
      MidiatorMessage(kMidiNoteOn, MidiKey(pitch), kMidiOnVelocity);
      TimerSetCountdown(ticks);
      break;
    case kDeviceMpu:
      MpuMessage(kMidiNoteOn, MidiKey(pitch), kMidiOnVelocity);
      TimerSetCountdown(ticks);
      break;
    default:
      break;
  }
}

void SoundNoteOff(std::uint16_t ticks, std::uint16_t pitch) {
  switch (OutputDevice) {
    case kDeviceSpeaker:
      SpeakerToneOff();
      break;
    case kDeviceFm:
      FmWrite(kFmKeyBlockRegister, kFmKeyOff);
      break;
    case kDeviceMidiator:
      MidiatorMessage(kMidiNoteOff, MidiKey(pitch), kMidiOffVelocity);
      break;
    case kDeviceMpu:
      MpuMessage(kMidiNoteOff, MidiKey(pitch), kMidiOffVelocity);
      break;
    default:
      break;
  }
  // Set after the switch, because SpeakerToneOff measures its gate loop against the countdown and
  // would eat into the new ticks.
  TimerSetCountdown(ticks);
}

void SoundRest(std::uint16_t ticks) {
  switch (OutputDevice) {
    case kDeviceFm:
      // Without a key-off the chip would hold a note that is still sounding.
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
