/*
 * Draws an empty staff: y 55 puts lines at 55, 65, 75, 85 and 95.
 */
#include "display/staff.h"

#include "display/scaled.h"

void DrawStaff(std::int16_t /*x*/, std::int16_t y) {
  for (int i = 0; i < 5; ++i) {
    ScaledMoveTo(0, static_cast<float>(y + 10 * i));
    ScaledLineTo(640, static_cast<float>(y + 10 * i));
  }
}
