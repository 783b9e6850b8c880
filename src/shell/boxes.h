#pragma once
// The two framed box looks panels are built from: a raised box (dark left and
// bottom bevels, light top and right) and a pressed one (dark left, top and
// right). Top-left corner, width and height in design space; the current
// colour is left as it was.

#include <cstdint>

void DrawRaisedBox(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
void DrawPressedBox(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);
