#pragma once
// The one door from playback to the sound devices: a note or rest at a time,
// sounded on the device OutputDevice names, with the tick countdown started.

#include <cstdint>

// 1 PC speaker, 2 Sound Blaster FM, 3 MIDIATOR, 4 MIDI; any other: silence.
extern std::int16_t OutputDevice;
inline constexpr std::int16_t kDeviceSpeaker = 1;
inline constexpr std::int16_t kDeviceFm = 2;
inline constexpr std::int16_t kDeviceMidiator = 3;
inline constexpr std::int16_t kDeviceMpu = 4;

void SoundNoteOn(std::uint16_t ticks, std::uint16_t pitch);
// Ends the note started with the same pitch.
void SoundNoteOff(std::uint16_t ticks, std::uint16_t pitch);
void SoundRest(std::uint16_t ticks);
