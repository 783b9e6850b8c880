#pragma once
// The notes the player sounds, read off the FM chip's register writes as a
// logic analyser on its ports would: a key-on in register 0xB0 with the
// F-number of 0xA0 starts a note, a key-off ends it. The events go on to
// another sink unchanged.

#include <vector>

#include "pc/clock.h"
#include "pc/sound_events.h"

namespace kv1tool {

struct PlayedNote {
  int key = 0;  // MIDI key number
  pc::Cycles on = 0;
  pc::Cycles off = 0;
};

class NoteCapture final : public pc::SoundEventSink {
 public:
  explicit NoteCapture(pc::SoundEventSink* next = nullptr) : next_(next) {}

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) override;
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override;

  // Only writes from here on count: the chip's set-up comes before.
  void begin(pc::Cycles t);
  const std::vector<PlayedNote>& notes() const { return notes_; }
  // The first and last key write of the song: the start of its first
  // element and the end of its last.
  bool heard() const { return heard_; }
  pc::Cycles first() const { return first_; }
  pc::Cycles last() const { return last_; }
  // The second key write: the start of the second element or the end of
  // the first, which the timer's ticks start.
  pc::Cycles second() const { return second_; }

 private:
  pc::SoundEventSink* next_ = nullptr;
  bool counting_ = false;
  bool heard_ = false;
  bool sounding_ = false;
  std::uint8_t fnum_low_ = 0;
  pc::Cycles first_ = 0;
  pc::Cycles last_ = 0;
  pc::Cycles second_ = 0;
  int writes_ = 0;
  std::vector<PlayedNote> notes_;
};

}  // namespace kv1tool
