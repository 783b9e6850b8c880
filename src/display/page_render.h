#pragma once
// One page of a song: three staves with their heading, elements and lyrics.

#include <cstdint>

void ShowPage(std::int16_t page);
void RenderStaff(std::int16_t page, std::int16_t staff);
// 1 to 3 for the staff band a y lies in, 0 below the third.
std::int16_t StaffOfY(std::int16_t y);
void DrawTempo(std::int16_t tempo);
void DrawLyricLine(std::int16_t page, std::int16_t staff);
