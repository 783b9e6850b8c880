#include "pc/devices/uart8250.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t kBase = 0x3F8;

// A link that records what the UART tells it and makes line events at
// given times.
class RecordedLink final : public pc::SerialLink {
 public:
  void transmit(pc::Cycles t, std::uint8_t byte) override { sent.emplace_back(t, byte); }
  void set_modem_control(pc::Cycles t, bool dtr, bool rts) override {
    lines.push_back({t, dtr, rts});
  }
  std::uint32_t line_events(pc::Cycles since, pc::Cycles until) override {
    return static_cast<std::uint32_t>(std::count_if(
        events.begin(), events.end(), [&](pc::Cycles e) { return e > since && e <= until; }));
  }
  std::optional<pc::Cycles> next_line_event(pc::Cycles after) const override {
    for (const pc::Cycles e : events) {
      if (e > after) return e;
    }
    return std::nullopt;
  }

  struct Lines {
    pc::Cycles t = 0;
    bool dtr = false;
    bool rts = false;
  };
  std::vector<std::pair<pc::Cycles, std::uint8_t>> sent;
  std::vector<Lines> lines;
  std::vector<pc::Cycles> events;  // in order
};

class UartTest : public ::testing::Test {
 protected:
  UartTest() : uart_(clock_, bus_, kBase, &link_) {}
  void at(pc::Cycles t) { clock_.advance_to(t); }
  std::uint8_t in(int offset) { return bus_.read(static_cast<std::uint16_t>(kBase + offset)); }
  void out(int offset, std::uint8_t v) {
    bus_.write(static_cast<std::uint16_t>(kBase + offset), v);
  }
  void set_divisor(std::uint16_t divisor, std::uint8_t line_control) {
    out(3, 0x80);
    out(0, static_cast<std::uint8_t>(divisor & 0xFF));
    out(1, static_cast<std::uint8_t>(divisor >> 8));
    out(3, line_control);
  }

  pc::Clock clock_{pc::ClockMode::kVirtual};
  pc::PortBus bus_;
  RecordedLink link_;
  pc::Uart8250 uart_;
};

TEST_F(UartTest, CharactersLeaveOneFrameApartAtTheDivisorsSpeed) {
  struct Case {
    std::uint16_t divisor;
    std::uint8_t line_control;
    pc::Cycles frame_cycles;  // 1,193,182 / (115,200 / divisor) per bit
  };
  const Case cases[] = {
      {3, 0x03, 311},    // 38,400 baud 8N1: 10 bits
      {12, 0x03, 1243},  // 9,600 baud 8N1
      {3, 0x1E, 342},    // 7 bits, parity, two stop bits: 11 bits
      {1, 0x04, 78},     // 5 bits and one and a half stop bits: 7.5 bits
  };
  pc::Cycles t = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_cycles);
    link_.sent.clear();
    t += 100000;
    at(t);
    set_divisor(c.divisor, c.line_control);
    EXPECT_EQ(uart_.divisor(), c.divisor);
    EXPECT_EQ(in(3), c.line_control);
    out(0, 0x11);  // straight into the shift register
    EXPECT_EQ(in(5) & 0x60, 0x20);
    out(0, 0x22);  // waits in the holding register
    EXPECT_EQ(in(5) & 0x60, 0x00);
    at(t + c.frame_cycles - 1);
    EXPECT_EQ(in(5) & 0x60, 0x00);
    at(t + c.frame_cycles);
    EXPECT_EQ(in(5) & 0x60, 0x20);
    at(t + 2 * c.frame_cycles);
    EXPECT_EQ(in(5) & 0x60, 0x60);
    EXPECT_EQ(link_.sent, (std::vector<std::pair<pc::Cycles, std::uint8_t>>{
                              {t, 0x11}, {t + c.frame_cycles, 0x22}}));
  }
}

TEST_F(UartTest, ModemControlReachesTheLinkAndOut2GatesTheInterrupt) {
  at(10);
  out(4, 0x01);  // DTR
  at(20);
  out(4, 0x09);  // OUT2 too: the lines did not change
  at(30);
  out(4, 0x0B);  // RTS
  at(40);
  out(4, 0x00);
  ASSERT_EQ(link_.lines.size(), 3u);
  EXPECT_TRUE(link_.lines[0].dtr && !link_.lines[0].rts);
  EXPECT_EQ(link_.lines[1].t, 30u);
  EXPECT_TRUE(link_.lines[1].dtr && link_.lines[1].rts);
  EXPECT_TRUE(!link_.lines[2].dtr && !link_.lines[2].rts);

  // A modem-status change with its interrupt enabled: pending, but it reaches
  // the PIC only through OUT2.
  link_.events = {100, 200};
  out(1, 0x08);
  EXPECT_FALSE(uart_.next_change());
  at(150);
  uart_.settle();
  EXPECT_EQ(in(2), 0x00);
  EXPECT_FALSE(uart_.irq_line());
  out(4, 0x08);
  EXPECT_TRUE(uart_.irq_line());
  EXPECT_EQ(uart_.next_change(), 200u);
}

TEST_F(UartTest, EachLineEventIsAChangeOfCtsTakenOneAtATimeWhileTheInterruptIsServed) {
  link_.events = {100, 200, 300};
  struct Read {
    pc::Cycles t;
    std::uint8_t status;  // the modem status read then
  };
  struct Case {
    std::uint8_t interrupt_enable;
    std::vector<Read> reads;
  };
  // Served: one change a read, however late the reads come. Not served: the
  // changes between two reads make one delta, CTS toggled by each.
  const Case cases[] = {
      {0x08, {{50, 0x00}, {250, 0x11}, {250, 0x01}, {250, 0x00}, {400, 0x11}, {400, 0x10}}},
      {0x00, {{50, 0x00}, {250, 0x01}, {250, 0x00}, {400, 0x11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.interrupt_enable));
    pc::Clock clock(pc::ClockMode::kVirtual);
    pc::PortBus bus;
    pc::Uart8250 uart(clock, bus, kBase, &link_);
    bus.write(kBase + 4, 0x08);
    bus.write(kBase + 1, c.interrupt_enable);
    for (const Read& r : c.reads) {
      clock.advance_to(r.t);
      uart.settle();
      EXPECT_EQ(uart.irq_line(), c.interrupt_enable != 0 && (r.status & 0x0F) != 0) << r.t;
      EXPECT_EQ(bus.read(kBase + 6), r.status) << r.t;
    }
  }
}

TEST_F(UartTest, TransmitterEmptyInterruptIsRaisedByEnablingAndClearedByReadingTheCause) {
  out(4, 0x08);
  set_divisor(3, 0x03);
  out(1, 0x02);
  EXPECT_TRUE(uart_.irq_line());
  EXPECT_EQ(in(2), 0x02);
  EXPECT_EQ(in(2), 0x01);
  at(1000);
  out(0, 0x41);
  out(0, 0x42);  // the holding register is full until the first has gone
  EXPECT_EQ(uart_.next_change(), 1311u);
  at(1311);
  uart_.settle();
  EXPECT_EQ(in(2), 0x02);
  EXPECT_FALSE(uart_.irq_line());
}

}  // namespace
