#pragma once
// The screen read back eight rows at a time and sent to the printer as
// eight-dot bit-image bands.

#include <cstdint>

// Bands firstBand to endBand - 1 of the screen, band b covering rows 8b + 1
// to 8b + 8; the last key read before a band, pc::kKeyEscape when it was
// Escape (printing stops there), 0 when none.
int PrintScreenBands(std::int16_t firstBand, std::int16_t endBand);
