#pragma once
// DM PRINT: every page of the current song drawn on the screen, read back
// pixel by pixel and sent to a dot-matrix printer on LPT1 as eight-dot
// bit-image bands, two screen pages to a sheet.

#include <cstdint>

// The bands of a page that are printed (screen_bands.h): the hint line below
// band 53 never is, nor page 2's heading area above band 4.
inline constexpr std::int16_t kFirstBandOfPageOne = 0;
inline constexpr std::int16_t kFirstBandOfLaterPages = 4;
inline constexpr std::int16_t kEndBand = 54;

// The FEATURES command.
void DmPrint();
// 1 when the current song holds an element on the page, else 0.
std::int16_t PageHasNotes(std::int16_t page);
