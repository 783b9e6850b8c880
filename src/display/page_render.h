#pragma once
// One page of a song: three staves with their heading, elements, ledger
// lines, tie arcs, triplet marks and lyric lines.

#include <cstdint>

struct SongElement;

// Top line of staff 1, 2 or 3.
std::int16_t StaffTop(std::int16_t staff);
// The three staves and the prompt; the caller clears the screen first.
void ShowPage(std::int16_t page);
// One staff over what is on the screen (staff 1 with the heading).
void RenderStaff(std::int16_t page, std::int16_t staff);
void DrawTiesAndTriplets(std::int16_t page, std::int16_t staff);
// 1 to 3 for the staff band a y lies in, 0 below the third.
std::int16_t StaffOfY(std::int16_t y);
void DrawTempo(std::int16_t tempo);
void DrawLyricLine(std::int16_t page, std::int16_t staff);
// The element's glyph image (or bar line) and its ledger lines.
void PlaceElement(const SongElement* element);
// The glyph cache entry drawn for a symbol code; 0 for none.
int GlyphEntryOfCode(std::int16_t code);
