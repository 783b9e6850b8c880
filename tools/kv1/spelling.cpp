/*
 * Looks up a MIDI key's letter and alteration by its place in the octave: key 61 is step 28
 * sharpened, or step 29 flattened when sharps is negative.
 */
#include "spelling.h"

namespace kv1tool {

Spelling Spell(int key, int sharps) {
  static const int kSharpLetter[] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
  static const int kSharpAlter[] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
  static const int kFlatLetter[] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
  static const int kFlatAlter[] = {0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0};
  const int pc = key % 12;
  const int octave = key / 12 - 1;
  const bool flats = sharps < 0;
  return {7 * octave + (flats ? kFlatLetter[pc] : kSharpLetter[pc]),
          flats ? kFlatAlter[pc] : kSharpAlter[pc]};
}

}  // namespace kv1tool
