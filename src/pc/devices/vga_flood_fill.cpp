#include "pc/devices/vga_flood_fill.h"

#include <cstring>
#include <vector>

namespace pc {
namespace {

// A filled run of one row whose neighbour rows are still to be looked at.
struct Span {
  int y = 0;
  int left = 0;
  int right = 0;
};

// Span filler. When the fill colour differs from the boundary, filled
// pixels look like unfilled ones, so they are marked as visited.
class SpanFiller {
 public:
  SpanFiller(VgaSurface& surface, std::uint8_t boundary, std::uint8_t colour, const ClipRect& clip)
      : surface_(surface),
        boundary_(boundary),
        colour_(colour),
        clip_(clip),
        needs_marks_(boundary != colour) {
    if (needs_marks_) {
      visited_.assign(static_cast<std::size_t>(kScreenWidth) * (clip.y2 - clip.y1 + 1), 0);
    }
  }

  long run(int seed_x, int seed_y) {
    long filled = fill_run(row_at(seed_y), seed_y, seed_x);
    while (!spans_.empty()) {
      const Span span = spans_.back();
      spans_.pop_back();
      if (span.y > clip_.y1) filled += fill_under(span, span.y - 1);
      if (span.y < clip_.y2) filled += fill_under(span, span.y + 1);
    }
    return filled;
  }

 private:
  // One screen row with its visited marks, indexed by screen x.
  struct Row {
    std::uint8_t* pixels = nullptr;
    std::uint8_t* visited = nullptr;  // null when no marks are kept
    std::uint8_t boundary = 0;
    bool open(int x) const {
      return pixels[x] != boundary && (visited == nullptr || visited[x] == 0);
    }
  };

  Row row_at(int y) {
    Row row{surface_.row(y), nullptr, boundary_};
    if (needs_marks_) {
      row.visited = visited_.data() + static_cast<std::size_t>(y - clip_.y1) * kScreenWidth;
    }
    return row;
  }

  // Fills the open run through x (which is open) and queues it; its length.
  long fill_run(const Row& row, int y, int x) {
    int left = x;
    int right = x;
    while (left > clip_.x1 && row.open(left - 1)) --left;
    while (right < clip_.x2 && row.open(right + 1)) ++right;
    const std::size_t length = static_cast<std::size_t>(right - left + 1);
    std::memset(row.pixels + left, colour_, length);
    if (row.visited != nullptr) std::memset(row.visited + left, 1, length);
    spans_.push_back(Span{y, left, right});
    return right - left + 1;
  }

  // Fills every open run of row y that touches the span's columns.
  long fill_under(const Span& span, int y) {
    const Row row = row_at(y);
    long filled = 0;
    for (int x = span.left; x <= span.right; ++x) {
      if (!row.open(x)) continue;
      filled += fill_run(row, y, x);
      x = spans_.back().right + 1;  // the pixel after the run is closed
    }
    return filled;
  }

  VgaSurface& surface_;
  std::uint8_t boundary_;
  std::uint8_t colour_;
  ClipRect clip_;
  bool needs_marks_;
  std::vector<std::uint8_t> visited_;
  std::vector<Span> spans_;
};

}  // namespace

DrawOutcome FloodFill(VgaSurface& surface, int seed_x, int seed_y, std::uint8_t boundary,
                      std::uint8_t colour, const ClipRect& clip) {
  if (!clip.contains(seed_x, seed_y)) return DrawOutcome::kNothing;
  const std::uint8_t boundary_index = boundary & 0x0F;
  if (surface.pixel(seed_x, seed_y) == boundary_index) return DrawOutcome::kNothing;
  SpanFiller filler(surface, boundary_index, colour & 0x0F, clip);
  filler.run(seed_x, seed_y);
  surface.touch();
  return DrawOutcome::kDrawn;
}

}  // namespace pc
