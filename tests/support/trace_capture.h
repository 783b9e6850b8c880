#pragma once
// The device trace as tests read it: kept in memory from a machine, or read
// back from the file a run of the program wrote.

#include <cstddef>
#include <filesystem>
#include <ostream>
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

// One three-byte MIDI message of the trace's "midi" lines.
struct TraceMidiMessage {
  unsigned status = 0;
  unsigned key = 0;
  unsigned velocity = 0;
  unsigned long long t = 0;       // PIT cycles of the first byte
  unsigned long long last_t = 0;  // and of the last, which completes it
  std::size_t first_byte = 0;     // index among the trace's MIDI bytes
  bool operator==(const TraceMidiMessage& o) const {
    return status == o.status && key == o.key && velocity == o.velocity;
  }
};
std::ostream& operator<<(std::ostream& os, const TraceMidiMessage& m);

// The trace's MIDI bytes in threes; each message's bytes lie within
// spread_cycles of each other (the MPU-401 sends them together, a serial
// line paces them) and the bytes come in whole messages.
std::vector<TraceMidiMessage> TraceMidiMessages(const std::vector<TraceLine>& trace,
                                                unsigned long long spread_cycles);

}  // namespace testing_support
