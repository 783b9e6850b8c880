#include "pc/devices/vga_ellipse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {
namespace {

// The ellipse as rows. For an odd width the left and right halves mirror
// about two centre columns (centre_left, centre_right = centre_left + 1),
// likewise the top and bottom halves about two centre rows, so the curve
// reaches every side of the box.
class EllipseRows {
 public:
  EllipseRows(int x1, int y1, int x2, int y2)
      : left_(std::min(x1, x2)),
        right_(std::max(x1, x2)),
        top_(std::min(y1, y2)),
        bottom_(std::max(y1, y2)),
        semi_x_((right_ - left_) / 2),
        semi_y_((bottom_ - top_) / 2),
        centre_left_(left_ + semi_x_),
        centre_right_(right_ - semi_x_),
        centre_top_(top_ + semi_y_),
        centre_bottom_(bottom_ - semi_y_) {}

  bool empty() const { return left_ == right_ || top_ == bottom_; }
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  int centre_left() const { return centre_left_; }
  int centre_right() const { return centre_right_; }
  double centre_x() const { return (left_ + right_) / 2.0; }
  double centre_y() const { return (top_ + bottom_) / 2.0; }
  bool inside(const ClipRect& clip) const {
    return left_ >= clip.x1 && right_ <= clip.x2 && top_ >= clip.y1 && bottom_ <= clip.y2;
  }

  // Rows away from the centre rows, 0 to semi_y.
  int distance(int y) const { return y <= centre_top_ ? centre_top_ - y : y - centre_bottom_; }

  // Half width of the row at distance dy: pixel centres within half a pixel
  // outside the true curve belong to the shape.
  int half_width(int dy) const {
    const double radius_x = semi_x_ + 0.5;
    const double t = dy / (semi_y_ + 0.5);
    const int h = static_cast<int>(std::floor(radius_x * std::sqrt(std::max(0.0, 1.0 - t * t))));
    return std::clamp(h, 0, semi_x_);
  }

  // Offsets from the centre columns that the outline covers in that row:
  // the pixels of the shape with a 4-neighbour outside it.
  int outline_inner(int dy) const {
    if (dy >= semi_y_) return 0;
    return std::min(half_width(dy), half_width(dy + 1) + 1);
  }

 private:
  int left_;
  int right_;
  int top_;
  int bottom_;
  int semi_x_;
  int semi_y_;
  int centre_left_;
  int centre_right_;
  int centre_top_;
  int centre_bottom_;
};

// Counter-clockwise angle on screen (y down) of (x, y) seen from the centre.
double ScreenAngle(double x, double y, double centre_x, double centre_y) {
  return std::atan2(centre_y - y, x - centre_x);
}

double TurnFrom(double from, double angle) {
  double turn = angle - from;
  while (turn < 0.0) turn += 2.0 * std::numbers::pi;
  while (turn >= 2.0 * std::numbers::pi) turn -= 2.0 * std::numbers::pi;
  return turn;
}

}  // namespace

DrawOutcome DrawEllipse(VgaSurface& surface, int x1, int y1, int x2, int y2, bool filled,
                        std::uint8_t colour, const ClipRect& clip) {
  const EllipseRows rows(x1, y1, x2, y2);
  if (rows.empty()) return DrawOutcome::kNothing;
  long drawn = 0;
  // Rows off the clip rectangle add nothing; whether anything was clipped
  // follows from the box, as the curve touches each of its sides.
  const int first = std::max(rows.top(), clip.y1);
  const int last = std::min(rows.bottom(), clip.y2);
  for (int y = first; y <= last; ++y) {
    const int dy = rows.distance(y);
    const int outer = rows.half_width(dy);
    const int left = rows.centre_left() - outer;
    const int right = rows.centre_right() + outer;
    if (filled) {
      drawn += FillSpanUntouched(surface, y, left, right, colour, clip);
      continue;
    }
    const int inner = rows.outline_inner(dy);
    const int left_inner = rows.centre_left() - inner;
    const int right_inner = rows.centre_right() + inner;
    if (left_inner + 1 >= right_inner) {
      drawn += FillSpanUntouched(surface, y, left, right, colour, clip);
    } else {
      drawn += FillSpanUntouched(surface, y, left, left_inner, colour, clip);
      drawn += FillSpanUntouched(surface, y, right_inner, right, colour, clip);
    }
  }
  if (drawn == 0) return DrawOutcome::kNothing;
  surface.touch();
  return rows.inside(clip) ? DrawOutcome::kDrawn : DrawOutcome::kClipped;
}

DrawOutcome DrawArc(VgaSurface& surface, int x1, int y1, int x2, int y2, int start_x, int start_y,
                    int end_x, int end_y, std::uint8_t colour, const ClipRect& clip) {
  const EllipseRows rows(x1, y1, x2, y2);
  if (rows.empty()) return DrawOutcome::kNothing;
  const double cx = rows.centre_x();
  const double cy = rows.centre_y();
  const double start = ScreenAngle(start_x, start_y, cx, cy);
  const double sweep = TurnFrom(start, ScreenAngle(end_x, end_y, cx, cy));
  const bool whole = sweep == 0.0;
  constexpr double kOnRay = 1e-9;

  PixelTally tally;
  std::uint8_t* pixels = surface.mutable_pixels();
  const std::uint8_t index = colour & 0x0F;
  const auto plot_run = [&](int y, int from, int to) {
    for (int x = from; x <= to; ++x) {
      if (!whole && TurnFrom(start, ScreenAngle(x, y, cx, cy)) > sweep + kOnRay) continue;
      if (clip.contains(x, y)) {
        pixels[y * kScreenWidth + x] = index;
        ++tally.drawn;
      } else {
        ++tally.clipped;
      }
    }
  };
  for (int y = rows.top(); y <= rows.bottom(); ++y) {
    const int dy = rows.distance(y);
    const int outer = rows.half_width(dy);
    const int inner = rows.outline_inner(dy);
    const int left = rows.centre_left() - outer;
    const int right = rows.centre_right() + outer;
    const int left_inner = rows.centre_left() - inner;
    const int right_inner = rows.centre_right() + inner;
    if (left_inner + 1 >= right_inner) {
      plot_run(y, left, right);
    } else {
      plot_run(y, left, left_inner);
      plot_run(y, right_inner, right);
    }
  }
  if (tally.drawn > 0) surface.touch();
  return tally.outcome();
}

}  // namespace pc
