#include "support/trace_capture.h"

#include <fstream>
#include <sstream>

namespace testing_support {

TraceLine ParseTraceLine(const std::string& text) {
  std::istringstream words(text);
  TraceLine line;
  std::string a;
  std::string b;
  words >> line.t >> line.kind >> a >> b;
  line.a = a.empty() ? 0 : static_cast<unsigned>(std::stoul(a, nullptr, 16));
  line.b = b.empty() ? 0 : static_cast<unsigned>(std::stoul(b, nullptr, 16));
  return line;
}

std::vector<TraceLine> ReadTrace(const std::filesystem::path& path) {
  std::vector<TraceLine> lines;
  std::ifstream in(path);
  for (std::string text; std::getline(in, text);) lines.push_back(ParseTraceLine(text));
  return lines;
}

unsigned long long TraceTime(const std::string& line) {
  return std::stoull(line.substr(0, line.find(' ')));
}

std::string TraceEvent(const std::string& line) { return line.substr(line.find(' ') + 1); }

std::vector<std::string> TraceEvents(const std::vector<std::string>& lines,
                                     std::string_view keyword) {
  std::vector<std::string> events;
  for (const auto& line : lines) {
    std::string event = TraceEvent(line);
    if (keyword.empty() || event.rfind(std::string(keyword) + " ", 0) == 0) {
      events.push_back(std::move(event));
    }
  }
  return events;
}

}  // namespace testing_support
