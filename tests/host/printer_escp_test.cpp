// The raw ESC/P destination on LPT1, reached through the BIOS printer
// service of a virtual PC as the program reaches it.

#include "host/printer/printer_escp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/services/bios.h"
#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

using testing_support::TraceEvents;

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A virtual PC with the printer (or none) on LPT1.
struct Pc {
  explicit Pc(pc::PrinterPort* printer) : machine(pc::MachineConfig{}, Host(printer)) {}
  pc::MachineHost Host(pc::PrinterPort* printer) {
    pc::MachineHost host;
    host.trace = &trace;
    host.lpt1 = printer;
    return host;
  }
  testing_support::TraceLines trace;
  pc::Machine machine;
};

std::uint8_t Bios(std::uint8_t service, std::uint8_t byte = 0) {
  return static_cast<std::uint8_t>(pc::BiosPrinter(service, 0, byte));
}

TEST(EscpPrinter, FileIsMadeNewAtTheFirstByteAndHoldsEveryByteInTurn) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "out.prn";
  std::ofstream(path) << "an earlier run's paper";
  const std::vector<std::uint8_t> first = Pattern(3000);
  const std::vector<std::uint8_t> second = Pattern(70000);
  host::WriteFailures failures;
  host::EscpPrinter printer(path, failures);
  {
    Pc pc(&printer);
    EXPECT_EQ(pc::BiosEquipmentWord() >> 14, 1);
    EXPECT_EQ(Bios(pc::kBiosPrinterStatus), 0x90);
    EXPECT_EQ(Bios(pc::kBiosPrinterInitialise), 0x90);
    EXPECT_EQ(FileBytes(path).size(), 22u) << "touched before the first byte";
    for (const std::uint8_t b : first) ASSERT_EQ(Bios(pc::kBiosPrintByte, b), 0x90);
    printer.idle(0);
    // A second printout of the run goes on after the first.
    EXPECT_EQ(Bios(pc::kBiosPrinterStatus), 0x90);
    for (const std::uint8_t b : second) ASSERT_EQ(Bios(pc::kBiosPrintByte, b), 0x90);
    const auto events = TraceEvents(pc.trace.lines, "lpt");
    ASSERT_EQ(events.size(), first.size() + second.size());
    EXPECT_EQ(events[0], "lpt 0x00");
    EXPECT_EQ(events[1], "lpt 0x07");
  }  // the run ends: the machine closes the printer
  std::vector<std::uint8_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(FileBytes(path), expected);
}

TEST(EscpPrinter, WithoutAPrinterPortTheBiosCountsNoneAndAnswersNothing) {
  Pc pc(nullptr);
  EXPECT_EQ(pc::BiosEquipmentWord() >> 14, 0);
  EXPECT_EQ(Bios(pc::kBiosPrinterStatus), 0);
  EXPECT_EQ(Bios(pc::kBiosPrinterInitialise), 0);
  EXPECT_EQ(Bios(pc::kBiosPrintByte, 0x1B), 0);
  EXPECT_EQ(TraceEvents(pc.trace.lines, "lpt"), std::vector<std::string>{"lpt 0x1B"});
}

// A pipe that nobody reads stands for a printer that takes bytes slowly.
TEST(EscpPrinter, SlowPrinterAnswersBusyAndTheBiosWaitsUntilItTakesEveryByte) {
  testing_support::TempDir dir;
  const auto fifo = dir.path() / "printer";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  host::WriteFailures failures;
  host::EscpPrinter printer(fifo, failures);
  std::size_t offered = 0;
  std::uint8_t answer = 0x90;
  while (answer == 0x90 && offered < (4u << 20)) {
    answer = printer.print(0, 0x00);
    ++offered;
  }
  EXPECT_EQ(answer, 0x10) << "never busy after " << offered << " bytes";
  const std::size_t taken = offered - 1;

  // Now a reader takes the bytes, a little at a time, while the BIOS hands
  // over more: each busy byte is offered again until it is taken.
  const std::vector<std::uint8_t> more = Pattern(200000);
  std::vector<std::uint8_t> received;
  std::thread drain([&] {
    ::fcntl(reader, F_SETFL, 0);
    std::uint8_t chunk[512];
    for (;;) {
      const ssize_t n = ::read(reader, chunk, sizeof chunk);
      if (n <= 0) break;
      received.insert(received.end(), chunk, chunk + n);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  {
    Pc pc(&printer);
    for (const std::uint8_t b : more) ASSERT_EQ(Bios(pc::kBiosPrintByte, b), 0x90);
  }
  drain.join();
  ::close(reader);
  ASSERT_EQ(received.size(), taken + more.size());
  EXPECT_TRUE(std::equal(more.begin(), more.end(), received.begin() + static_cast<long>(taken)));
}

// /dev/full fails every write as a full disk does.
TEST(EscpPrinter, FailingDeviceTellsEachLostPrintoutOnceAndIsOpenedAfreshByInitialise) {
  host::WriteFailures failures;
  host::EscpPrinter printer("/dev/full", failures);
  // Prints until the failure shows in the answer, as a printout's bytes do.
  const auto print_until_fault = [&printer] {
    std::uint8_t answer = 0x90;
    // A full buffer answers busy until the writer has seen the failure; the
    // BIOS offers the byte again then, and so does this loop.
    for (int bytes = 0; bytes < 5'000'000 && (answer == 0x90 || answer == 0x10); ++bytes) {
      answer = printer.print(0, 0x55);
      if (answer == 0x10) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(answer, 0x08);
    for (int i = 0; i < 100000; ++i) ASSERT_EQ(printer.print(0, 0x55), 0x08);
  };
  ASSERT_EQ(printer.status(0), 0x90);
  ::testing::internal::CaptureStderr();
  print_until_fault();
  const std::string failed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(failed.begin(), failed.end(), '\n'), 1) << failed;
  EXPECT_NE(failed.find("/dev/full failed: No space left on device; the rest of this printout"),
            std::string::npos)
      << failed;
  EXPECT_TRUE(failures.any());

  // The next printout finds it not ready, and initialising opens it again:
  // nothing is said, as it is printed; its loss is told in turn.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(printer.status(0), 0x08);
  EXPECT_EQ(printer.initialise(0), 0x90);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::testing::internal::CaptureStderr();
  print_until_fault();
  const std::string failed_again = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed_again, failed);
  printer.close();
}

}  // namespace
