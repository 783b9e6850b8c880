#pragma once
// What the song chooser, the song file reader and the playback engine draw:
// the display's one door for them. Positions are in the design space.

#include <cstdint>

// Text in the selected font, its cell's top-left at (x, y).
void ScreenText(float x, float y, const char* text);
// Text runs left to right from now on.
void ScreenTextLeftToRight();
// Both ends drawn.
void ScreenLine(float x1, float y1, float x2, float y2);
// The outline of the rectangle, corners included.
void ScreenFrame(float x1, float y1, float x2, float y2);
// The rectangle, corners included, cleared to the background.
void ScreenClear(float x1, float y1, float x2, float y2);
// Shows or hides (XOR) the pointer glyph, its cell's top-left at (x, y).
void ScreenTogglePointer(float x, float y);
// The whole screen cleared and the page of the song drawn.
void ScreenShowPage(std::int16_t page);
// The band cleared and an empty staff drawn in it, its top line at staff_top.
void ScreenEmptyStaff(float top, float bottom, std::int16_t staff_top);
// A staff of the song over what the screen shows.
void ScreenStaff(std::int16_t page, std::int16_t staff);
