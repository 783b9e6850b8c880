#pragma once
// The notation glyph painters. Each strokes its glyph in the current colour
// at a design-space anchor; DrawGlyphSheet draws them all once at start-up so
// the glyph cache can be cut from the screen.

#include <cstdint>

// Solid note head centred on the anchor: a filled ellipse and three shrinking
// outlines.
void FilledHead(std::int16_t x, std::int16_t y);

// Clefs: anchor at the top of the main stroke.
void DrawBassClef(std::int16_t x, std::int16_t y);
void DrawTrebleClef(std::int16_t x, std::int16_t y);
// The treble clef with a small 8 below it.
void DrawTrebleClefOctave(std::int16_t x, std::int16_t y);

// Notes: anchor at the centre of the head; stems are 35 units long.
void DrawWholeNote(std::int16_t x, std::int16_t y);
void DrawHalfNoteDown(std::int16_t x, std::int16_t y);
void DrawHalfNoteUp(std::int16_t x, std::int16_t y);
void DrawQuarterNoteDown(std::int16_t x, std::int16_t y);
void DrawQuarterNoteUp(std::int16_t x, std::int16_t y);
void DrawEighthNoteDown(std::int16_t x, std::int16_t y);
void DrawEighthNoteUp(std::int16_t x, std::int16_t y);
void DrawSixteenthNoteDown(std::int16_t x, std::int16_t y);
void DrawSixteenthNoteUp(std::int16_t x, std::int16_t y);
void DrawThirtySecondNoteDown(std::int16_t x, std::int16_t y);
void DrawThirtySecondNoteUp(std::int16_t x, std::int16_t y);

// Rests: anchor at the top of the glyph's cell.
void DrawWholeRest(std::int16_t x, std::int16_t y);
void DrawHalfRest(std::int16_t x, std::int16_t y);
void DrawQuarterRest(std::int16_t x, std::int16_t y);
void DrawEighthRest(std::int16_t x, std::int16_t y);
void DrawSixteenthRest(std::int16_t x, std::int16_t y);
void DrawThirtySecondRest(std::int16_t x, std::int16_t y);

// Accidentals: the sharp is centred 10 units below its anchor, the flat's
// bowl 15 below, the natural on the anchor.
void DrawSharp(std::int16_t x, std::int16_t y);
void DrawFlat(std::int16_t x, std::int16_t y);
void DrawNatural(std::int16_t x, std::int16_t y);

// Key signatures, anchor y on the top line of a treble staff. The index picks
// one of fifteen: 0 none, 1 to 7 that many flats, 8 to 14 one to seven sharps
// (index - 7). Any other index draws nothing.
inline constexpr std::int16_t kKeySignatureNone = 0;
inline constexpr std::int16_t kKeySignatureFirstFlat = 1;
inline constexpr std::int16_t kKeySignatureFirstSharp = 8;
inline constexpr std::int16_t kKeySignatureCount = 15;
void DrawKeySignature(std::int16_t x, std::int16_t y, std::int16_t index);

// The selection pointer: a wedge pointing left with its point at (x + 7, y + 8).
void DrawPointer(std::int16_t x, std::int16_t y);

// Every glyph at its fixed place on the (already cleared) screen, the small
// quarter note at half scale.
void DrawGlyphSheet();
