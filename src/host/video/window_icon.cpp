/*
 * Computes the icon's pixels from shapes laid out in the unit square, so the same shapes serve
 * different sizes. PaintWindowIcon tests a grid of points in each pixel: the share that falls on
 * the tile becomes the alpha, and the note's share of those sets the colour mix in Blend. No state
 * is kept between calls.
 */
#include "host/video/window_icon.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

constexpr std::uint32_t kTile = 0x0000AA;  // the VGA blue
constexpr std::uint32_t kNote = 0xFFFF55;  // the VGA yellow
constexpr int kSamples = 4;                // per pixel side, for smooth edges

// Positions are in the unit square, y down.
bool InTile(double x, double y) {
  constexpr double kInset = 0.03;
  constexpr double kRadius = 0.18;
  // dx and dy are the distances outside the inner square from 0.21 to 0.79, 0 within it, so the
  // radius rounds just the corners. (0.05, 0.5) is 0.16 away and inside; (0.05, 0.05) is about
  // 0.23 away and outside.
  const double dx = std::max({kInset + kRadius - x, 0.0, x - (1.0 - kInset - kRadius)});
  const double dy = std::max({kInset + kRadius - y, 0.0, y - (1.0 - kInset - kRadius)});
  return dx * dx + dy * dy <= kRadius * kRadius;
}

double DistanceToSegment(double x, double y, double x0, double y0, double x1, double y1) {
  const double vx = x1 - x0;
  const double vy = y1 - y0;
  // The projection onto the line, clamped so that the nearest point stays between the ends. The
  // two ends must differ, or this divides by 0.
  const double t = std::clamp(((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return std::hypot(x - (x0 + t * vx), y - (y0 + t * vy));
}

// An eighth note: a tilted oval head, a stem up its right side and a flag.
bool InNote(double x, double y) {
  constexpr double kTilt = -0.35;  // radians
  const double dx = x - 0.40;
  const double dy = y - 0.70;
  const double u = dx * std::cos(kTilt) + dy * std::sin(kTilt);
  const double v = -dx * std::sin(kTilt) + dy * std::cos(kTilt);
  if ((u * u) / (0.155 * 0.155) + (v * v) / (0.105 * 0.105) <= 1.0) return true;
  if (x >= 0.475 && x <= 0.545 && y >= 0.18 && y <= 0.68) return true;
  return DistanceToSegment(x, y, 0.51, 0.20, 0.72, 0.42) <= 0.035 ||
         DistanceToSegment(x, y, 0.72, 0.42, 0.68, 0.56) <= 0.035;
}

std::uint32_t Blend(std::uint32_t under, std::uint32_t over, double amount) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double a = static_cast<double>((under >> shift) & 0xFF);
    const double b = static_cast<double>((over >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * amount)) << shift;
  }
  return out;
}

}  // namespace

WindowIcon PaintWindowIcon(int size_px) {
  WindowIcon icon;
  icon.size_px = size_px;
  icon.argb.resize(static_cast<std::size_t>(size_px) * static_cast<std::size_t>(size_px));
  for (int py = 0; py < size_px; ++py) {
    for (int px = 0; px < size_px; ++px) {
      int tile = 0;
      int note = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) / size_px;
          const double y = (py + (sy + 0.5) / kSamples) / size_px;
          if (!InTile(x, y)) continue;
          ++tile;
          if (InNote(x, y)) ++note;
        }
      }
      constexpr double kAll = kSamples * kSamples;
      // With 16 samples on the tile and 8 of them on the note, each channel comes to 127.5 and
      // rounds to 0x80. A pixel without tile samples skips the division by 0.
      const std::uint32_t rgb =
          tile > 0 ? Blend(kTile, kNote, note / static_cast<double>(tile)) : 0;
      const auto alpha = static_cast<std::uint32_t>(std::lround(255.0 * tile / kAll));
      icon.argb[static_cast<std::size_t>(py) * size_px + px] = alpha << 24 | rgb;
    }
  }
  return icon;
}

}  // namespace host
