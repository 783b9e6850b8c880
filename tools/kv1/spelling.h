#pragma once
// A MIDI key named as a diatonic step and an alteration, in sharps or flats.

namespace kv1tool {

struct Spelling {
  int step = 0;   // C0 = 0, seven to an octave
  int alter = 0;  // -1 flat, 0 natural, +1 sharp
};

// In flats for a key signature of flats (sharps below 0), otherwise in sharps.
Spelling Spell(int key, int sharps);

}  // namespace kv1tool
