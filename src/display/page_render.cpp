/*
 * Draws a page of a song staff by staff from the linked list of its elements. FindStaff brackets
 * one staff's run of elements, using the shared SongScratch element as its search key; the arc
 * pass and the element loop in RenderStaff each walk that run. PlaceElement turns a symbol code
 * into a glyph cache entry and ORs the image over staff lines already drawn. Staves repeat every
 * 140 units, and the arithmetic on y depends on that spacing.
 */
#include "display/page_render.h"

#include <cstdio>
#include <cstring>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/scaled.h"
#include "display/staff.h"
#include "kv1/symbols.h"
#include "song/song_model.h"

namespace {

constexpr int kSmallNoteEntry = 54;

void TextAt(float x, float y, const char* text) {
  ScaledMoveTo(x, y);
  GfxOutText(text);
}

float F(int value) { return static_cast<float>(value); }

// The staff's elements run from after *start up to and including *end.
bool FindStaff(std::int16_t page, std::int16_t staff, SongElement** start, SongElement** end) {
  if (!SongScratchEnsure()) return false;
  SongScratch->page = page;
  SongScratch->staff = staff;
  SongScratch->x = 0;
  *start = SongFindBefore(SongScratch, SongHead);
  // The end is searched with x 0 of the following staff as the key; for staff 3 that is a staff 4,
  // which serves purely as an upper bound.
  SongScratch->staff = static_cast<std::int16_t>(staff + 1);
  *end = SongFindBefore(SongScratch, SongHead);
  return true;
}

void LedgerLine(const SongElement* e, int l) {
  ScaledMoveTo(F(e->x), F(l));
  ScaledLineTo(F(e->x + 15), F(l));
}

void LedgerLines(const SongElement* e) {
  const int y = e->y;
  // The remainder is the height within one staff's band, so the cases below serve all three
  // staves: y 75, 215 and 355 all give 75.
  const int r = static_cast<std::int16_t>(e->y % 140);
  // Below the staff the offsets lead to fixed heights. On staff 1 the bottom line is at 95, and r
  // 75 draws at 75 + 30 = 105 and 75 + 40 = 115, the next two line positions.
  if (kv1::IsLowHead(e->glyph) && r > 60) {
    switch (r) {
      case 65:
        LedgerLine(e, y + 40);
        break;
      case 70:
        LedgerLine(e, y + 35);
        break;
      case 75:
        LedgerLine(e, y + 30);
        LedgerLine(e, y + 40);
        break;
      case 80:
        LedgerLine(e, y + 25);
        LedgerLine(e, y + 35);
        break;
      case 85:
        LedgerLine(e, y + 20);
        LedgerLine(e, y + 30);
        LedgerLine(e, y + 40);
        break;
      default:
        break;
    }
  } else if (kv1::IsHighHead(e->glyph) && r < 45) {
    // The same above the staff, whose top line is at 55 on staff 1: r 25 draws at 45 and 35.
    switch (r) {
      case 35:
        LedgerLine(e, y + 10);
        break;
      case 30:
        LedgerLine(e, y + 15);
        break;
      case 25:
        LedgerLine(e, y + 20);
        LedgerLine(e, y + 10);
        break;
      case 20:
        LedgerLine(e, y + 25);
        LedgerLine(e, y + 15);
        break;
      case 15:
        LedgerLine(e, y + 30);
        LedgerLine(e, y + 20);
        LedgerLine(e, y + 10);
        break;
      default:
        break;
    }
  }
}

void DrawArc(int sx, int sy, int ex, int ey, std::int16_t closing_glyph, bool triplet) {
  // Ends in different staff bands get no arc, as one curve would cut across the page between them.
  if (StaffOfY(static_cast<std::int16_t>(sy)) != StaffOfY(static_cast<std::int16_t>(ey))) return;
  // Stem-down notes: the arc rises over the heads.
  if (closing_glyph >= kv1::kHalfNoteDown) {
    if (triplet) TextAt(F(sx + 20), F(sy - 15), "3");
    // Two corners of the bounding box come first, then the two end points. For heads at (100, 60)
    // and (140, 60) the box runs from (105, 50) to (145, 90), with the ends at (145, 65) and (105,
    // 65). The other branch names the left end first, which selects the lower part of its ellipse
    // instead.
    ScaledArc(F(sx + 5), F(sy - 10), F(ex + 5), F(ey + 30), F(ex + 5), F(ey + 5), F(sx + 5),
              F(sy + 5));
  } else {
    if (triplet) TextAt(F(sx + 20), F(sy + 50), "3");
    ScaledArc(F(sx + 5), F(sy + 60), F(ex + 5), F(ey + 20), F(sx + 5), F(sy + 45), F(ex + 5),
              F(ey + 45));
  }
}

}  // namespace

std::int16_t StaffTop(std::int16_t staff) {
  // Gives 55, 195 and 335 for staves 1 to 3.
  return static_cast<std::int16_t>(55 + 140 * (staff - 1));
}

std::int16_t StaffOfY(std::int16_t y) {
  // Each limit lies 70 units below its staff's top line, as in 195 + 70 = 265. Anything above the
  // first staff, even a negative y, counts as staff 1.
  if (y <= 125) return 1;
  if (y <= 265) return 2;
  if (y <= 405) return 3;
  return 0;
}

int GlyphEntryOfCode(std::int16_t code) {
  const auto in = [code](int first, int last) { return code >= first && code <= last; };
  if (in(kv1::kTrebleClef, kv1::kBlankClef)) return code;  // entries 1 to 4
  if (in(kv1::kTrebleKeySignature, kv1::kTrebleKeySignature + kv1::kKeySignatures - 1)) {
    return code - 6;
  }
  if (in(kv1::kBassKeySignature, kv1::kBassKeySignature + kv1::kKeySignatures - 1)) {
    return code - 11;
  }
  // The shift differs from range to range because the symbol codes have gaps that the cache
  // entries close up: code 50 becomes entry 35, code 71 entry 47.
  if (in(kv1::kWholeNoteHigh, kv1::kThirtySecondNoteDown)) return code - 15;  // 35 to 46
  if (in(kv1::kWholeRest, kv1::kThirtySecondRest)) return code - 24;          // 47 to 52
  if (code == kv1::kBlankOpener) return 53;
  if (in(kv1::kSharp, kv1::kNatural)) return code - 26;  // 55 to 57
  if (code == kv1::kBlank) return 58;
  if (code == kv1::kPointer) return kGlyphPointer;
  return 0;
}

void DrawTempo(std::int16_t tempo) {
  // The old number goes first, or a change from 120 to 90 would leave part of it standing.
  ClearRect(20, 5, 80, 40);
  // Enough for any 16-bit value: -32768 takes six characters and the NUL.
  char text[8];
  std::snprintf(text, sizeof text, "%d", tempo);
  TextAt(20, 5, text);
}

void DrawLyricLine(std::int16_t page, std::int16_t staff) {
  // Page and staff index LyricLines directly below, so values outside the song's range must stop
  // here.
  if (page < 1 || page > PageLimit || staff < 1 || staff > 3) return;
  // A line of 80 bytes without a NUL is 80 characters long.
  char text[kLyricLineBytes + 1] = {};
  // Lines are stored three to a page: page 2, staff 3 is line (2 - 1) * 3 + 2 = 5. The copy leaves
  // the last, zeroed byte alone, and that ends a full line.
  std::memcpy(text, LyricLines[(page - 1) * 3 + (staff - 1)], kLyricLineBytes);
  TextAt(100, F(132 + 140 * (staff - 1)), text);
}

void PlaceElement(const SongElement* e) {
  if (e->glyph == kv1::kBarLine) {
    // The stroke spans 40 units, the height of a staff's four gaps.
    ScaledMoveTo(F(e->x + 7), F(e->y - 5));
    ScaledLineTo(F(e->x + 7), F(e->y + 35));
  } else if (const int entry = GlyphEntryOfCode(e->glyph); entry != 0) {
    PutImageOr(GlyphCache[entry], F(e->x), F(e->y));
  }
  LedgerLines(e);
}

void DrawTiesAndTriplets(std::int16_t page, std::int16_t staff) {
  SongElement* start = nullptr;
  SongElement* end = nullptr;
  if (!FindStaff(page, staff, &start, &end) || start == nullptr) return;
  bool open = false;
  int sx = 0;
  int sy = 0;
  SongElement* e = start;
  // The start element lies before the run, so each pass steps first and looks second; that way the
  // end element is still handled.
  while (e != end && e->next != nullptr) {
    e = e->next;
    if (e->group == 1) {
      // A further 1 while an arc is open keeps the first start: groups 1, 1, 2 give one arc from
      // the first element to the last.
      if (!open) {
        open = true;
        sx = e->x;
        sy = e->y;
      }
    } else if (e->group == 2) {
      open = false;
      DrawArc(sx, sy, e->x, e->y, e->glyph, false);
    } else if (e->group == 3) {
      // Moves on to the last of consecutive 3s, so groups 1, 3, 3 give one arc and one mark rather
      // than two.
      open = false;
      while (e != end && e->next != nullptr && e->next->group == 3) e = e->next;
      DrawArc(sx, sy, e->x, e->y, e->glyph, true);
    }
  }
}

void RenderStaff(std::int16_t page, std::int16_t staff) {
  DrawTiesAndTriplets(page, staff);
  // The heading belongs to the page as a whole, so it is redrawn with the first staff alone.
  if (staff == 1) {
    ClearRect(0, 0, 639, 30);
    PutImageOr(GlyphCache[kSmallNoteEntry], 0, 0);
    DrawTempo(SongTempo);
    char number[8];
    std::snprintf(number, sizeof number, "%d", page);
    TextAt(614, 0, number);
    TextAt(270, 0, SongPath);
  }
  DrawStaff(0, StaffTop(staff));
  DrawLyricLine(page, staff);
  SongElement* start = nullptr;
  SongElement* end = nullptr;
  // Without a start element the staff still has its lines and lyric, just no symbols.
  if (!FindStaff(page, staff, &start, &end) || start == nullptr) return;
  for (SongElement* e = start; e != end && e->next != nullptr;) {
    e = e->next;
    PlaceElement(e);
  }
}

void ShowPage(std::int16_t page) {
  RenderStaff(page, 1);
  RenderStaff(page, 2);
  RenderStaff(page, 3);
  TextAt(215, 450, "Press ALT-F for FEATURES");
}
