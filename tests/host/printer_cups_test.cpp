/*
 * Score printouts are fed byte by byte to the CUPS printer, and the tests look at the documents
 * that reach a scheduler started for the test, the warnings on stderr and the recorded write
 * failures. Two clocks are at work: the printer sees simulated time through the cycle counts given
 * to print and idle, and a long enough pause there ends a job, while the scheduler runs in real
 * time and has to be polled. A status of 0x90 means ready, and a job is sent only when it ends, so
 * the tests can change the queue between the two. Tests that need a scheduler are skipped where
 * none can be started.
 */
#include "host/printer/printer_cups.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/cups_scheduler.h"
#include "support/pdf_tools.h"
#include "support/score_stream.h"

namespace {

using testing_support::CupsScheduler;
using testing_support::ScreenPixels;

constexpr pc::Cycles kSecond = pc::kPitInputHz;

// Draws 33 lines, at rows 40, 52 and so on to 424, each 600 pixels long from column 20. The other
// pixels stay 0 and leave no dots.
ScreenPixels StaffLines() {
  ScreenPixels screen(
      static_cast<std::size_t>(testing_support::kScreenWidth * testing_support::kScreenHeight));
  for (int y = 40; y < 432; y += 12) {
    std::fill_n(screen.begin() + y * testing_support::kScreenWidth + 20, 600, 15);
  }
  return screen;
}

// Prints a whole job and lets it end. After the bytes, idle is called every 65536 cycles, a full
// round of the 16-bit timer counter, for three simulated seconds, which is longer than the pause
// that closes a job. The time reached is returned so that a following job can start from there and
// the clock does not run backwards.
pc::Cycles PrintJob(pc::PrinterPort& printer, const std::vector<std::uint8_t>& bytes,
                    pc::Cycles t) {
  for (const std::uint8_t byte : bytes) {
    EXPECT_EQ(printer.print(t, byte), 0x90);
    t += 8;
  }
  // The machine's BIOS ticks while the program goes back to its keyboard.
  for (const pc::Cycles end = t + 3 * kSecond; t < end; t += 65536) printer.idle(t);
  return t;
}

// Gives up after ten real seconds and then returns whatever is there, so callers must check the
// size before they index the result.
std::vector<std::filesystem::path> WaitForDocuments(const CupsScheduler& cups, std::size_t count) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (cups.job_documents().size() < count && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return cups.job_documents();
}

bool IsPdf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or shorter file leaves zero bytes in the buffer, and the comparison fails without a
  // separate check.
  std::string head(5, '\0');
  in.read(head.data(), 5);
  return head == "%PDF-";
}

TEST(CupsPrinter, EachPrintJobArrivesAsOnePdfDocument) {
  host::WriteFailures failures;
  CupsScheduler cups;
  if (!cups.running()) GTEST_SKIP() << "no CUPS scheduler of our own: " << cups.why_not();
  ASSERT_TRUE(cups.add_queue("score")) << cups.why_not();

  const ScreenPixels page = StaffLines();
  {
    auto printer = host::OpenCupsPrinter("score", {}, failures);
    EXPECT_EQ(printer->status(0), 0x90);
    // Three pages: a sheet with pages 1 and 2, then one with page 3.
    PrintJob(*printer, testing_support::ScoreStream({page, page, page}), kSecond);
    const auto documents = WaitForDocuments(cups, 1);
    ASSERT_EQ(documents.size(), 1u);
    // The scheduler names a document by job number and by document number within the job, so this
    // is the first document of job 1.
    EXPECT_EQ(documents[0].filename(), "d00001-001");
    EXPECT_TRUE(IsPdf(documents[0]));
    EXPECT_EQ(testing_support::PdfPageCount(documents[0]), 2);
    printer->close();
  }
  EXPECT_EQ(cups.job_documents().size(), 1u) << "a run ending after its jobs sends no more";

  // The default queue, and a job ended by the end of the run.
  ASSERT_TRUE(cups.admin("lpadmin -d score")) << cups.why_not();
  {
    auto printer = host::OpenCupsPrinter("", {}, failures);
    EXPECT_EQ(printer->status(0), 0x90);
    std::vector<std::uint8_t> job = testing_support::ScoreSetUp();
    testing_support::AppendScorePage(job, page, 1);
    // Time stands still at 0 and no closing form feed is sent, so neither can end the job; it goes
    // out when the printer is destroyed at the end of the scope.
    for (const std::uint8_t byte : job) printer->print(0, byte);
  }
  const auto documents = WaitForDocuments(cups, 2);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[1].filename(), "d00002-001");
  EXPECT_EQ(testing_support::PdfPageCount(documents[1]), 1);
}

TEST(CupsPrinter, AQueueThatIsMissingOrRefusesJobsIsNotReadyWithOneWarning) {
  host::WriteFailures failures;
  CupsScheduler cups;
  if (!cups.running()) GTEST_SKIP() << "no CUPS scheduler of our own: " << cups.why_not();
  ASSERT_TRUE(cups.add_queue("score")) << cups.why_not();
  ASSERT_TRUE(cups.admin("cupsreject score")) << cups.why_not();

  struct Case {
    const char* queue;
    const char* warning_names;
  };
  // The empty name asks for the default queue, and this scheduler has not been given one. The
  // third queue exists but has been told to reject jobs.
  for (const Case& c :
       {Case{"absent", "'absent'"}, Case{"", "default"}, Case{"score", "does not accept jobs"}}) {
    auto printer = host::OpenCupsPrinter(c.queue, {}, failures);
    testing::internal::CaptureStderr();
    // DM PRINT asks twice before it gives up, and may be chosen again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const std::uint8_t status = printer->status(0);
      const std::uint8_t after_init = printer->initialise(0);
      for (const std::uint8_t s : {status, after_init}) {
        // 0x10 is ruled out as well because it means busy: the BIOS would go on offering the byte
        // instead of reporting a fault. The braces print the status as a number, not a character.
        EXPECT_TRUE(s != 0x90 && s != 0x10) << c.queue << ": " << int{s};
      }
    }
    EXPECT_NE(printer->print(0, 0x0C), 0x90);
    printer->close();
    const std::string warnings = testing::internal::GetCapturedStderr();
    // Each warning is one line, so counting newlines counts warnings: four queries, a refused byte
    // and the close together may give only one.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find(c.warning_names), std::string::npos) << warnings;
  }

  // Accepting again, the queue is ready at the next DM PRINT.
  auto printer = host::OpenCupsPrinter("score", {}, failures);
  testing::internal::CaptureStderr();
  EXPECT_NE(printer->status(0), 0x90);
  ASSERT_TRUE(cups.admin("cupsaccept score")) << cups.why_not();
  // The same printer object is asked again, so the earlier refusal must not be remembered as
  // final.
  EXPECT_EQ(printer->status(0), 0x90);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  EXPECT_TRUE(cups.job_documents().empty());
}

TEST(CupsPrinter, AJobTheQueueRefusesIsKeptAndSentBeforeTheNextOne) {
  host::WriteFailures failures;
  CupsScheduler cups;
  if (!cups.running()) GTEST_SKIP() << "no CUPS scheduler of our own: " << cups.why_not();
  ASSERT_TRUE(cups.add_queue("score")) << cups.why_not();
  auto printer = host::OpenCupsPrinter("score", {}, failures);
  ASSERT_EQ(printer->status(0), 0x90);

  const ScreenPixels page = StaffLines();
  // The queue turns jobs away only after the printer was found ready. The bytes are still answered
  // with 0x90, and the refusal comes when the pause ends the job.
  ASSERT_TRUE(cups.admin("cupsreject score")) << cups.why_not();
  testing::internal::CaptureStderr();
  pc::Cycles t = PrintJob(*printer, testing_support::ScoreStream({page, page}), 0);
  ASSERT_TRUE(cups.admin("cupsaccept score")) << cups.why_not();
  PrintJob(*printer, testing_support::ScoreStream({page}), t);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  EXPECT_NE(warnings.find("kept and sent again before the next job"), std::string::npos)
      << warnings;
  // Sent at last, but the run still tells that a job was refused.
  EXPECT_TRUE(failures.any());

  // The two jobs differ in sheet count, 2 and 1, so the counts also prove that the kept job went
  // first.
  const auto documents = WaitForDocuments(cups, 2);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(testing_support::PdfPageCount(documents[0]), 2);  // pages 1-2 and the blank sheet
  EXPECT_EQ(testing_support::PdfPageCount(documents[1]), 1);
}

// The scheduler goes away after DM PRINT found the queue ready: each job
// lost is told once with the reason, and the run counts as failed.
TEST(CupsPrinter, AJobLostWhenTheSchedulerGoesAwayIsAFailedWrite) {
  const ScreenPixels page = StaffLines();
  struct Case {
    bool ended_by_pause;  // or by the end of the run
    const char* remains;
  };
  // After a pause the job could still go out with a later one, so it is lost only if the run ends
  // first. At the end of the run there is no later job, and the warning says so at once.
  for (const Case& c : {Case{true, "lost if the run ends first"}, Case{false, "it is lost"}}) {
    SCOPED_TRACE(c.ended_by_pause ? "job ended by a pause" : "job ended by the end of the run");
    // Each case stops its scheduler, so the next one needs a new one.
    CupsScheduler scheduler;
    if (!scheduler.running())
      GTEST_SKIP() << "no CUPS scheduler of our own: " << scheduler.why_not();
    ASSERT_TRUE(scheduler.add_queue("score")) << scheduler.why_not();
    host::WriteFailures failures;
    auto printer = host::OpenCupsPrinter("score", {}, failures);
    ASSERT_EQ(printer->status(0), 0x90);
    // This must follow the status query, or the printer would report not ready and there would be
    // no job to lose.
    scheduler.stop();
    testing::internal::CaptureStderr();
    std::vector<std::uint8_t> job = testing_support::ScoreStream({page});
    if (c.ended_by_pause) {
      PrintJob(*printer, job, 0);
    } else {
      job.pop_back();  // no closing form feed: the job stays open
      for (const std::uint8_t byte : job) ASSERT_EQ(printer->print(0, byte), 0x90);
    }
    printer->close();
    printer.reset();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("writing a print job for the CUPS queue 'score' failed: the CUPS "
                            "scheduler at 127.0.0.1:"),
              std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("cannot be reached (Connection refused)"), std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find(c.remains), std::string::npos) << warnings;
    // The reason given has to be the refused connection, not the text of an unrelated file error.
    EXPECT_EQ(warnings.find("No such file"), std::string::npos) << warnings;
    // A run that would otherwise have ended with 0 must get the failure status instead.
    EXPECT_EQ(failures.exit_status(0), host::WriteFailures::kExitStatus);
  }
}

TEST(CupsPrinter, WithNoSchedulerThePrinterIsNotReady) {
  host::WriteFailures failures;
  const std::string server = "127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort());
  cupsSetServer(server.c_str());
  auto printer = host::OpenCupsPrinter("score", {}, failures);
  testing::internal::CaptureStderr();
  EXPECT_NE(printer->status(0), 0x90);
  EXPECT_NE(printer->initialise(0), 0x90);
  const std::string warnings = testing::internal::GetCapturedStderr();
  // The server setting outlasts the test, so it is put back to the default. The checks above it do
  // not return early, so this line is reached even when they fail.
  cupsSetServer(nullptr);
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
}

}  // namespace
