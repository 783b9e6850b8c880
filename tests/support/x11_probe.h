#pragma once
// Looks at a real X window from outside, as a user or a window manager would:
// the colours it shows and the request to close it. libX11 is loaded at run
// time, so tests need no link-time X dependency.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

using WindowRgb = std::array<std::uint8_t, 3>;

// The colour the screen shows at (x, y) of the window; nullopt when it can't be read.
std::optional<WindowRgb> ReadWindowPixel(std::uint64_t window, int x, int y);

// The colours of a w x h area at (x, y) of the window, row by row; empty when
// it can't be read.
std::vector<WindowRgb> ReadWindowArea(std::uint64_t window, int x, int y, int w, int h);

// Sends WM_DELETE_WINDOW, what a window manager does when the close button is hit.
bool RequestWindowClose(std::uint64_t window);

}  // namespace testsupport
