#pragma once
// The device trace as tests read it: kept in memory from a machine, or read
// back from the file a run of the program wrote.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host_interfaces.h"

namespace testing_support {

class TraceLines final : public pc::TraceSink {
 public:
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// "1843200 out 0x43 0xB6" as its parts; numbers after the keyword in hex.
struct TraceLine {
  unsigned long long t = 0;
  std::string kind;
  unsigned a = 0;
  unsigned b = 0;
};

TraceLine ParseTraceLine(const std::string& text);
std::vector<TraceLine> ReadTrace(const std::filesystem::path& path);

// Why a trace file is not whole (a line cut short, or one not of the
// trace's form), or empty when it is.
std::string TraceFileProblem(const std::filesystem::path& path);

// The time stamp of a line, and the line without it ("out 0x43 0xB6").
unsigned long long TraceTime(const std::string& line);
std::string TraceEvent(const std::string& line);
// The events of the lines, only those of one keyword when it is given.
std::vector<std::string> TraceEvents(const std::vector<std::string>& lines,
                                     std::string_view keyword = {});

}  // namespace testing_support
