/*
 * Reads device traces for tests at two levels. ReadTrace and ParseTraceLine split lines into time,
 * keyword and up to two hex numbers, and TraceMidiMessages groups the "midi" lines among them into
 * threes, failing the running test through gtest when they don't fit. The other functions keep
 * lines as text: TraceFileProblem checks a whole file against the strict form, and TraceEvents
 * filters lines by keyword.
 */
#include "support/trace_capture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_support {

TraceLine ParseTraceLine(const std::string& text) {
  std::istringstream words(text);
  TraceLine line;
  std::string a;
  std::string b;
  words >> line.t >> line.kind >> a >> b;
  // Base 16 accepts the "0x" prefix. A missing number reads as 0, the same as a written 0x00,
  // while text that is not hex makes stoul throw.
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

namespace {

bool UpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// "T KEYWORD 0xHH" or "T KEYWORD 0xHHH 0xHH", as the trace writes them.
bool WellFormed(std::string_view line) {
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  if (digits == 0 || digits == line.size() || line[digits] != ' ') return false;
  line.remove_prefix(digits + 1);
  const std::size_t keyword_end = line.find(' ');
  const std::string_view keyword = line.substr(0, keyword_end);
  if (keyword != "out" && keyword != "fm" && keyword != "midi" && keyword != "lpt" &&
      keyword != "vector") {
    return false;
  }
  line.remove_prefix(keyword.size());
  int numbers = 0;
  while (!line.empty()) {
    // For " 0x43 0xB6" the loop runs twice. Lower-case digits end the run early, so "0xb6" counts
    // no digits and is refused.
    if (line.substr(0, 3) != " 0x") return false;
    line.remove_prefix(3);
    std::size_t hex = 0;
    while (hex < line.size() && UpperHex(line[hex])) ++hex;
    if (hex < 2 || hex > 4) return false;
    line.remove_prefix(hex);
    ++numbers;
  }
  return numbers == 1 || numbers == 2;
}

}  // namespace

std::string TraceFileProblem(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "it cannot be read";
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // This must come before the loop: getline returns an unfinished last line just like a finished
  // one. An empty file passes.
  if (!text.empty() && text.back() != '\n') return "its last line is cut short";
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (!WellFormed(line)) return "line " + std::to_string(number) + " is '" + line + "'";
  }
  return {};
}

unsigned long long TraceTime(const std::string& line) {
  return std::stoull(line.substr(0, line.find(' ')));
}

// Without a space find gives npos, and npos + 1 wraps to 0, so the whole line comes back.
std::string TraceEvent(const std::string& line) { return line.substr(line.find(' ') + 1); }

std::vector<std::string> TraceEvents(const std::vector<std::string>& lines,
                                     std::string_view keyword) {
  std::vector<std::string> events;
  for (const auto& line : lines) {
    std::string event = TraceEvent(line);
    // The added space stops a keyword from matching a longer one that begins with it.
    if (keyword.empty() || event.rfind(std::string(keyword) + " ", 0) == 0) {
      events.push_back(std::move(event));
    }
  }
  return events;
}

std::ostream& operator<<(std::ostream& os, const TraceMidiMessage& m) {
  return os << std::hex << "(" << m.status << " " << m.key << " " << m.velocity << ")" << std::dec;
}

std::vector<TraceMidiMessage> TraceMidiMessages(const std::vector<TraceLine>& trace,
                                                unsigned long long spread_cycles) {
  std::vector<TraceLine> bytes;
  for (const TraceLine& l : trace) {
    if (l.kind == "midi") bytes.push_back(l);
  }
  EXPECT_EQ(bytes.size() % 3, 0u);
  std::vector<TraceMidiMessage> messages;
  // The bound leaves out one or two leftover bytes, since the check above reports them without
  // stopping.
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    EXPECT_LE(bytes[i + 2].t - bytes[i].t, spread_cycles) << "message " << messages.size();
    messages.push_back({bytes[i].a, bytes[i + 1].a, bytes[i + 2].a, bytes[i].t, bytes[i + 2].t, i});
  }
  return messages;
}

}  // namespace testing_support
