/*
 * Passes each sound event on and, once begin has been called, rebuilds notes from the chip writes.
 * The low F-number is remembered until a write to 0xB0 completes the pitch, which is looked up in
 * the player's own tables.
 */
#include "note_capture.h"

#include "sound/pitch_tables.h"

namespace kv1tool {
namespace {

constexpr std::uint8_t kFnumLowRegister = 0xA0;
constexpr std::uint8_t kKeyBlockRegister = 0xB0;
constexpr std::uint8_t kKeyOn = 0x20;
constexpr int kFirstPitchKey = 31;

// The MIDI key of the pitch table entry the two values came from; 0 for
// the silent entry or values no entry holds.
int KeyOf(std::uint8_t fnum_low, std::uint8_t key_block) {
  // Entry 0 is silent and skipped; entry 29 is key 29 + 31 = 60.
  for (int i = 1; i < kPitchCount; ++i) {
    if (FmFnumLowTable[i] == fnum_low && FmKeyBlockTable[i] == key_block) {
      return i + kFirstPitchKey;
    }
  }
  return 0;
}

}  // namespace

void NoteCapture::speaker_changed(pc::Cycles t, const pc::SpeakerState& state) {
  if (next_ != nullptr) next_->speaker_changed(t, state);
}

void NoteCapture::begin(pc::Cycles t) {
  counting_ = true;
  first_ = last_ = second_ = t;
}

void NoteCapture::opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) {
  if (next_ != nullptr) next_->opl_write(t, reg, value);
  if (!counting_) return;
  if (reg == kFnumLowRegister) fnum_low_ = value;
  if (reg != kKeyBlockRegister) return;
  if (!heard_) first_ = t;
  heard_ = true;
  last_ = t;
  if (++writes_ <= 2) second_ = t;
  // Any write to 0xB0 ends the sounding note, a new key-on too, so notes never overlap.
  if (sounding_) {
    notes_.back().off = t;
    sounding_ = false;
  }
  if ((value & kKeyOn) != 0) {
    const int key = KeyOf(fnum_low_, value);
    if (key != 0) {
      notes_.push_back({key, t, t});
      sounding_ = true;
    }
  }
}

}  // namespace kv1tool
