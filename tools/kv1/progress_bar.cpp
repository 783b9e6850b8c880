/*
 * Turns the emulated clock into a position in thousandths of the song and draws it over the same
 * terminal line. run_from sets the span, poll moves the bar on, and done fills it and ends the
 * line; outside that stretch poll does nothing.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>

namespace kv1tool {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

std::string MinutesSeconds(pc::Cycles t) {
  // The division drops part seconds: 125.9 seconds shows as 2:05.
  const auto seconds = static_cast<long long>(t / pc::kPitInputHz);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

ProgressBar::ProgressBar(std::FILE* out, std::string label)
    : out_(out), label_(std::move(label)), shown_(isatty(fileno(out)) == 1) {}

ProgressBar::~ProgressBar() { done(); }

void ProgressBar::run_from(pc::Cycles start, pc::Cycles length) {
  start_ = start;
  length_ = length;
  running_ = true;
  draw(0);
}

void ProgressBar::done() {
  // Makes a second call harmless, so the destructor may follow an explicit done().
  if (!running_) return;
  draw(1000);
  if (shown_) std::fputc('\n', out_);
  running_ = false;
}

void ProgressBar::poll(pc::InputContext& ctx, bool) {
  if (!running_ || length_ == 0) return;
  // A clock not yet past the start counts as 0, and one past the end is held at 1000 below.
  const pc::Cycles elapsed = ctx.now() > start_ ? ctx.now() - start_ : 0;
  draw(static_cast<int>(std::min<pc::Cycles>(1000, elapsed * 1000 / length_)));
}

void ProgressBar::draw(int permille) {
  if (!shown_ || permille == drawn_ || (permille / 10 == drawn_ / 10 && permille != 1000)) return;
  drawn_ = permille;
  // 500 thousandths fill 15 of the 30 places.
  const int filled = permille * kBarWidth / 1000;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBarWidth, '-');
  const pc::Cycles at = length_ * static_cast<pc::Cycles>(permille) / 1000;
  std::fprintf(out_, "\r%s [%s] %3d%% %s / %s", label_.c_str(), bar.c_str(), permille / 10,
               MinutesSeconds(at).c_str(), MinutesSeconds(length_).c_str());
  std::fflush(out_);
}

}  // namespace kv1tool
