#pragma once

#include <cstdint>

// Five lines 10 units apart across the whole page, the top one at y; x is
// not used.
void DrawStaff(std::int16_t x, std::int16_t y);
