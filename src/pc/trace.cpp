/*
 * Formats device events as text lines for the sink, and does nothing when there is none.
 */
#include "pc/trace.h"

#include <cinttypes>
#include <cstdio>

namespace pc {

void Trace::event(std::string_view keyword, unsigned first) {
  if (sink_ == nullptr) return;
  char line[96];
  // The keyword's length is passed explicitly because a string_view need not end in a zero.
  const int n = std::snprintf(line, sizeof line, "%" PRIu64 " %.*s 0x%02X", clock_.event_time(),
                              static_cast<int>(keyword.size()), keyword.data(), first);
  // The view points into a local buffer, valid only during this call.
  sink_->write_line(std::string_view(line, static_cast<std::size_t>(n)));
}

void Trace::event(std::string_view keyword, unsigned first, unsigned second) {
  if (sink_ == nullptr) return;
  char line[96];
  const int n =
      std::snprintf(line, sizeof line, "%" PRIu64 " %.*s 0x%02X 0x%02X", clock_.event_time(),
                    static_cast<int>(keyword.size()), keyword.data(), first, second);
  sink_->write_line(std::string_view(line, static_cast<std::size_t>(n)));
}

}  // namespace pc
