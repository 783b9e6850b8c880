#pragma once
// The 640 x 480 design space every position is written in, and the drawing
// primitives that take design-space values.

#include <cstdint>

extern float ScaleX;
extern float ScaleY;

// x * ScaleX (y * ScaleY), kept as a float and truncated toward zero.
std::int16_t ToPixelX(float x);
std::int16_t ToPixelY(float y);

void ScaledMoveTo(float x, float y);
void ScaledLineTo(float x, float y);
void ScaledArc(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
void ScaledEllipse(float x1, float y1, float x2, float y2);
void ScaledFilledEllipse(float x1, float y1, float x2, float y2);
void ScaledFloodFill(float x, float y, std::int16_t boundary);
// Clears the rectangle, corners included, to palette index 0.
void ClearRect(float x1, float y1, float x2, float y2);
