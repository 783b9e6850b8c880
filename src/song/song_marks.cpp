/*
 * Marks the longest element of a staff, as counted in ticks, by adding kSongMark to its mark
 * value, which IsMarked tests and ClearMarks takes off again; ClearMarks has to run before
 * PlaceMarks, or marks add up.
 */
#include "song/song_model.h"
#include "song/song_play.h"

std::int16_t IsMarked(const SongElement* element) { return element->mark >= kSongMark ? 1 : 0; }

void ClearMarks() {
  for (SongElement* p = SongHead; p != nullptr && p->next != nullptr; p = p->next) {
    while (p->mark >= kSongMark) p->mark = static_cast<std::int16_t>(p->mark - kSongMark);
  }
}

void PlaceMarks() {
  std::int16_t best = 0;
  SongElement* best_element = nullptr;
  for (SongElement* p = SongHead; p != nullptr && p->next != nullptr; p = p->next) {
    const bool on_a_page = p->page >= 1 && p->page <= PageLimit;
    const bool first_staff_of_song = p->page == 1 && p->staff == 1;
    // Staff 2 and the song's first staff get no mark; of equal lengths the earliest wins.
    if (on_a_page && p->staff != 2 && !first_staff_of_song && p->ticks > best) {
      best = p->ticks;
      best_element = p;
    }
    if (p->next->staff != p->staff && best != 0) {
      best_element->mark = static_cast<std::int16_t>(best_element->mark + kSongMark);
      best = 0;
    }
  }
}
