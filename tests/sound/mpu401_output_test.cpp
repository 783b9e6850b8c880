// The program's MPU-401 driver against interfaces that answer as a test
// scripts them, at the real ports of a virtual PC.
#include "sound/mpu401_output.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "pc/machine.h"

namespace {

// Marks an interface that stays busy however often its status is read.
constexpr int kForever = -1;

// Busy for a number of status reads, then ready; a command is answered,
// after some status reads with nothing to read, with the given bytes.
struct Script {
  int busy_reads = 0;
  int silent_reads = 0;
  std::vector<std::uint8_t> answers;
};

// Plays a Script at port 0x331 for status and commands and at 0x330 for data, and records what the
// driver did. The attached handlers keep a pointer to this object, so the ports must not be used
// once it is gone, until another one is attached.
struct ScriptedInterface {
  explicit ScriptedInterface(const Script& script)
      : busy_reads(script.busy_reads), silent_reads(script.silent_reads), answers(script.answers) {}

  int busy_reads = 0;
  int silent_reads = 0;
  std::vector<std::uint8_t> answers;

  std::deque<std::uint8_t> waiting;
  int silent_left = 0;
  int status_reads = 0;
  std::vector<std::uint8_t> commands;
  std::vector<std::uint8_t> data;
  bool interrupts_seen_on = false;

  void attach(pc::Machine& m) {
    m.ports().attach(
        0x331,
        [this, &m] {
          ++status_reads;
          // Sampled at each status read, as that is when the driver is waiting.
          if (m.cpu().interrupts_enabled()) interrupts_seen_on = true;
          std::uint8_t status = 0x80;
          // Bit 0x40 means busy. The current read is already counted, so with busy_reads 100 the
          // 101st read is the first to show ready.
          if (busy_reads == kForever || status_reads <= busy_reads) status |= 0x40;
          // Bit 0x80 clear means a byte can be read. The countdown runs only while an answer is
          // waiting, so 500 silent reads put the first byte on the 501st read after the command.
          if (!waiting.empty() && silent_left-- <= 0) status &= 0x7F;
          return status;
        },
        [this](std::uint8_t v) {
          commands.push_back(v);
          // A new command replaces any answer bytes still unread.
          waiting.assign(answers.begin(), answers.end());
          silent_left = silent_reads;
        });
    m.ports().attach(
        0x330,
        [this] {
          // Relies on the driver reading only after the status showed a byte; the queue must not
          // be empty.
          const std::uint8_t byte = waiting.front();
          waiting.pop_front();
          return byte;
        },
        [this](std::uint8_t v) { data.push_back(v); });
  }
};

class MpuDriverTest : public ::testing::Test {
 protected:
  MpuDriverTest() : machine_(pc::MachineConfig{}, pc::MachineHost{}) {
    // Switched on first, so that the tests can see whether the driver turns interrupts off and
    // back on.
    machine_.cpu().set_interrupts_enabled(true);
  }
  pc::Machine machine_;
};

TEST_F(MpuDriverTest, CommandWaitsForReadyThenForTheAcknowledge) {
  struct Case {
    const char* name;
    Script script;
    std::int16_t result;
    std::size_t commands_written;
    int status_reads;
  };
  // The last column adds up both waits. Ready after 100 reads takes 101, and the acknowledge one
  // more, giving 102. Each wait gives up after 65535 reads, and bytes other than 0xFE do not
  // extend it.
  const Case cases[] = {
      {"ready, acknowledged at once", {0, 0, {0xFE}}, 1, 1, 2},
      {"ready after 100 reads", {100, 0, {0xFE}}, 1, 1, 102},
      {"never ready", {kForever, 0, {}}, 0, 0, 65535},
      {"other bytes before the acknowledge", {0, 0, {0x12, 0xF9, 0xFE}}, 1, 1, 4},
      {"answering late", {0, 500, {0xFE}}, 1, 1, 502},
      {"never answering", {0, 0, {}}, 0, 1, 1 + 65535},
      {"answering only other bytes", {0, 0, {0x12, 0x34}}, 0, 1, 1 + 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedInterface interface(c.script);
    interface.attach(machine_);
    EXPECT_EQ(MpuCommand(0x3F), c.result);
    EXPECT_EQ(interface.commands.size(), c.commands_written);
    if (!interface.commands.empty()) {
      EXPECT_EQ(interface.commands[0], 0x3F);
    }
    EXPECT_EQ(interface.status_reads, c.status_reads);
    EXPECT_FALSE(interface.interrupts_seen_on);  // off for the whole command
    EXPECT_TRUE(machine_.cpu().interrupts_enabled());
  }
}

TEST_F(MpuDriverTest, DataIsWrittenOnceReadyOrDroppedAndInterruptsStayOn) {
  struct Case {
    int busy_reads;
    // The opposite sense to MpuCommand: 0 means written and 1 means dropped.
    std::int16_t result;
    bool written;
  };
  for (const Case c : {Case{0, 0, true}, Case{300, 0, true}, Case{kForever, 1, false}}) {
    SCOPED_TRACE(c.busy_reads);
    ScriptedInterface interface(Script{c.busy_reads, 0, {}});
    interface.attach(machine_);
    // 0x190 does not fit in a byte; 0x90 is what arrives.
    EXPECT_EQ(MpuWriteData(0x190), c.result);  // only the low byte counts
    EXPECT_EQ(interface.data,
              c.written ? std::vector<std::uint8_t>{0x90} : std::vector<std::uint8_t>{});
    EXPECT_EQ(interface.status_reads, c.written ? c.busy_reads + 1 : 65535);
    EXPECT_TRUE(interface.interrupts_seen_on);
  }
}

TEST_F(MpuDriverTest, InitReportsSuccessWhateverTheInterfaceDoes) {
  for (const Script& script : {Script{0, 0, {0xFE}}, Script{0, 0, {}}, Script{kForever, 0, {}}}) {
    ScriptedInterface interface(script);
    interface.attach(machine_);
    // Acknowledged, unanswered and never ready all give 1, so a caller cannot learn from the
    // result whether an interface is there.
    EXPECT_EQ(MpuInit(), 1);
  }
}

}  // namespace
