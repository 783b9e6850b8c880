#include "song/song_play.h"

#include "display/song_screen.h"
#include "kv1/symbols.h"
#include "pc/services/conio.h"
#include "pc/services/cpu.h"
#include "pc/services/key_codes.h"
#include "song/song_model.h"
#include "sound/note_output.h"
#include "sound/timer_driver.h"

namespace {

// Pause after the last element, about 3.1 seconds.
constexpr std::uint16_t kFinishTicks = 900;

// What a band is to receive at the next redraw.
enum BandAction : std::int16_t { kBandNothing = 0, kBandThisPage = 1, kBandEmpty = 2 };

// The state of one play.
struct PlayState {
  SongElement* e = nullptr;
  std::uint8_t lastKey = 0;
  bool markSeen = false;
  bool turnPending = false;
  std::int16_t band2Action = kBandNothing;
  std::int16_t band3Action = kBandNothing;
  std::uint16_t soundingPitch = 0;
  std::int16_t sum = 0;
};

bool IsNote(const SongElement* e) { return kv1::IsNote(e->glyph); }
bool IsRest(const SongElement* e) { return kv1::IsRest(e->glyph); }

// Lengths are 16-bit: a note of 0 ticks starts with 65535.
std::uint16_t LessOne(std::int16_t ticks) { return static_cast<std::uint16_t>(ticks - 1); }

void SeeMark(PlayState& s, const SongElement* e) {
  if (IsMarked(e)) s.markSeen = true;
}

// The wait after every note and rest; Escape cuts it short. Between looks
// the processor halts until the next interrupt, a tick or a key.
void Waiting(PlayState& s) {
  while (static_cast<std::int16_t>(TimerGetCountdown()) > 0) {
    if (pc::ConsoleKeyWaiting()) {
      s.lastKey = static_cast<std::uint8_t>(pc::ConsoleReadKey());
      if (s.lastKey == pc::kKeyEscape) TimerSetCountdown(0);
    } else {
      pc::Halt();
    }
  }
}

void SoundAndEnd(PlayState& s, std::uint16_t pitch) {
  s.soundingPitch = pitch;
  SoundNoteOn(LessOne(s.sum), s.soundingPitch);
  Waiting(s);
  SoundNoteOff(1, s.soundingPitch);
}

// A note of group 1 opens a tie or a triplet. Ends with the note-on of the
// note to sound and may move e on to the tie's last note or the triplet's
// third.
void TieAndTriplet(PlayState& s) {
  s.sum = s.e->ticks;
  SongElement* t = s.e;
  while (t->next != nullptr) {
    t = t->next;
    SeeMark(s, t);
    if (!IsNote(t)) continue;
    if (t->group == 1) {
      s.sum = static_cast<std::int16_t>(s.sum + t->ticks);
      continue;
    }
    if (t->group == 2) {
      s.sum = static_cast<std::int16_t>(s.sum + t->ticks);
      s.e = t;
    }
    break;
  }
  if (t->group == 3) {
    SoundAndEnd(s, static_cast<std::uint16_t>(s.e->pitch));
    SoundAndEnd(s, static_cast<std::uint16_t>(t->pitch));
    s.e = t;
    // A record whose key sorts past the tail sentinel's stands after it, so
    // the second note can be the very last element: there is no next then.
    while (s.e->next != nullptr) {
      s.e = s.e->next;
      SeeMark(s, s.e);
      if (IsNote(s.e)) break;
    }
    // A triplet cut short by the end of the song has no third note; sounding
    // the tail would leave a tone on that no note-off ends.
    if (s.e->next == nullptr) return;
  }
  s.soundingPitch = static_cast<std::uint16_t>(s.e->pitch);
  SoundNoteOn(LessOne(s.sum), s.soundingPitch);
}

void RedrawBand(float top, float bottom, std::int16_t staff_top) {
  ScreenEmptyStaff(top, bottom, staff_top);
}

// Redraws the played staves with what comes next, once the marked element
// of a staff has started.
void ScreenFollow(PlayState& s) {
  const SongElement* e = s.e;
  if (!s.turnPending && s.band2Action == kBandNothing && s.band3Action == kBandNothing) {
    if (e->staff == 3 && s.markSeen && HasFollowingStaff(e) == 1) s.turnPending = true;
    if (e->staff == 1 && e->page != 1 && s.markSeen) {
      const std::int16_t action = HasFollowingStaff(e) == 1 ? kBandThisPage : kBandEmpty;
      s.band2Action = action;
      s.band3Action = action;
    }
  }
  if (!s.markSeen) return;
  if (s.turnPending) {
    RedrawBand(0, 154, 55);
    ScreenStaff(static_cast<std::int16_t>(e->page + 1), 1);
    s.turnPending = false;
    s.markSeen = false;
  }
  if (s.band2Action == kBandThisPage) {
    RedrawBand(158, 294, 195);
    ScreenStaff(e->page, 2);
    s.band2Action = kBandNothing;
    s.markSeen = false;
  }
  if (s.band3Action == kBandThisPage) {
    RedrawBand(298, 434, 335);
    ScreenStaff(e->page, 3);
    s.band3Action = kBandNothing;
    s.markSeen = false;
  }
  if (s.band2Action == kBandEmpty) {
    RedrawBand(158, 294, 195);
    s.band2Action = kBandNothing;
    s.markSeen = false;
  }
  if (s.band3Action == kBandEmpty) {
    RedrawBand(298, 434, 335);
    s.band3Action = kBandNothing;
    s.markSeen = false;
  }
}

void ShowFirstPage() {
  ScreenShowPage(1);
  CurrentPage = 1;
}

// The pause after the song; a key ends it and stays for the caller.
std::uint8_t Finish(const PlayState& s) {
  TimerSetCountdown(kFinishTicks);
  while (static_cast<std::int16_t>(TimerGetCountdown()) > 0) {
    if (pc::ConsoleKeyWaiting()) {
      TimerSetCountdown(0);
    } else {
      pc::Halt();
    }
  }
  ShowFirstPage();
  return s.lastKey;
}

}  // namespace

std::uint8_t SongPlay() {
  if (SongHead == nullptr) return 0;
  ShowFirstPage();
  ClearMarks();
  PlaceMarks();

  PlayState s;
  s.e = SongHead;
  while (s.e->next != nullptr && s.lastKey != pc::kKeyEscape) {
    if (pc::ConsoleKeyWaiting()) s.lastKey = static_cast<std::uint8_t>(pc::ConsoleReadKey());
    if (IsNote(s.e)) {
      if (s.e->group == 1) {
        TieAndTriplet(s);
      } else {
        s.soundingPitch = static_cast<std::uint16_t>(s.e->pitch);
        SoundNoteOn(LessOne(s.e->ticks), s.soundingPitch);
      }
    }
    if (IsRest(s.e)) SoundRest(static_cast<std::uint16_t>(s.e->ticks));
    if (IsNote(s.e) || IsRest(s.e)) {
      if (FixedPageFlag == 0) ScreenFollow(s);
      Waiting(s);
      SoundNoteOff(1, s.soundingPitch);
    }
    if (s.e->next != nullptr) {
      s.e = s.e->next;
      SeeMark(s, s.e);
    }
  }
  return Finish(s);
}
