#include "host/printer/printer_cups.h"

#include <cups/cups.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "host/printer/cups_reach.h"
#include "peripherals/printer/escp_interpreter.h"
#include "peripherals/printer/printer_job.h"
#include "peripherals/printer/sheet_pdf.h"

namespace host {
namespace {

constexpr std::uint8_t kReady = 0x90;
constexpr std::uint8_t kIoError = 0x08;  // busy, not selected
constexpr std::uint8_t kTimeOut = 0x01;

// A job must never wait for someone to type a password at the terminal.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

std::string QueueLabel(const std::string& queue) {
  return queue.empty() ? std::string("the default CUPS queue") : "the CUPS queue '" + queue + "'";
}

// Why the scheduler did not take a job. A lost connection is told with
// whatever errno held then ("No such file or directory"): the scheduler is
// tried again for the true reason.
std::string CupsFailureReason() {
  const ipp_status_t status = cupsLastError();
  const std::string text = cupsLastErrorString();
  if (status == IPP_STATUS_ERROR_INTERNAL || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
    if (std::string problem = CupsSchedulerProblem(); !problem.empty()) return problem;
  }
  return text + " (" + ippErrorString(status) + ")";
}

class CupsPrinter final : public pc::PrinterPort {
 public:
  CupsPrinter(std::string queue, const peripherals::VirtualPrinterOptions& options,
              WriteFailures& failures)
      : queue_(std::move(queue)), interpreter_(options), failures_(failures) {
    cupsSetPasswordCB2(&NoPassword, nullptr);
  }
  ~CupsPrinter() override { close(); }
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  std::uint8_t status(pc::Cycles) override { return check_queue() ? kReady : kIoError; }
  std::uint8_t initialise(pc::Cycles) override {
    interpreter_.initialise();
    return check_queue() ? kReady : kIoError;
  }
  // A byte offered to a printer that is not ready is never taken.
  std::uint8_t print(pc::Cycles now, std::uint8_t byte) override {
    if (!ready_known_) check_queue();
    if (!ready_) return kIoError | kTimeOut;
    interpreter_.feed(byte);
    job_.byte_printed(now);
    return kReady;
  }
  void idle(pc::Cycles now) override {
    if (job_.idle_ends_job(now, interpreter_.after_form_feed())) end_job();
  }
  void close() override {
    if (closing_) return;
    closing_ = true;
    if (job_.open()) {
      // What lies on the sheet in the printer goes with the job.
      if (!interpreter_.current().dots.empty()) interpreter_.form_feed();
      job_.close();
      end_job();
    }
  }

 private:
  // Asks the scheduler whether the queue exists and accepts jobs.
  bool check_queue() {
    std::string problem;
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue_.empty() ? nullptr : queue_.c_str(), nullptr);
    if (dest == nullptr) {
      problem = QueueLabel(queue_) + " cannot be found (" + cupsLastErrorString() + ")";
    } else {
      destination_ = dest->name;
      const char* accepting =
          cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
      if (accepting != nullptr && std::strcmp(accepting, "false") == 0) {
        problem = QueueLabel(queue_) + " does not accept jobs";
      }
      cupsFreeDests(1, dest);
    }
    ready_known_ = true;
    ready_ = problem.empty();
    if (!ready_ && !warned_not_ready_) {
      std::fprintf(stderr, "kivoplay: the printer is not ready: %s\n", problem.c_str());
    }
    warned_not_ready_ = !ready_;
    return ready_;
  }

  // Each job that cannot be handed over is told of once, when it is first
  // kept back; at the end of the run what is kept is lost.
  void end_job() {
    std::vector<peripherals::Sheet> sheets = interpreter_.take_ejected();
    if (!sheets.empty()) unsent_.push_back(std::move(sheets));
    // Jobs that failed before go first, each as the job it was.
    while (!unsent_.empty()) {
      std::string error;
      if (!send(unsent_.front(), error)) {
        if (told_ < unsent_.size()) {
          const std::size_t untold = unsent_.size() - told_;
          failures_.report_each(untold == 1 ? "a print job for" : "print jobs for",
                                QueueLabel(queue_), error,
                                closing_ ? std::string(untold == 1 ? "it is lost" : "they are lost")
                                         : std::string(untold == 1 ? "it is" : "they are") +
                                               " kept and sent again before the next job, or "
                                               "lost if the run ends first");
          told_ = unsent_.size();
        }
        return;
      }
      unsent_.pop_front();
      if (told_ > 0) --told_;
    }
  }

  bool send(const std::vector<peripherals::Sheet>& job, std::string& error) {
    if (destination_.empty() && !check_queue()) {
      error = "no queue";
      return false;
    }
    std::string pdf;
    std::vector<const peripherals::Sheet*> sheets;
    for (const peripherals::Sheet& sheet : job) sheets.push_back(&sheet);
    const bool rendered = peripherals::RenderSheetsPdf(
        sheets,
        [&pdf](const unsigned char* data, std::size_t size) {
          pdf.append(reinterpret_cast<const char*>(data), size);
          return true;
        },
        error);
    if (!rendered) return false;

    const char* name = destination_.c_str();
    const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, name, "KivoPlay score", 0, nullptr);
    if (id == 0) {
      error = CupsFailureReason();
      return false;
    }
    const bool sent =
        cupsStartDocument(CUPS_HTTP_DEFAULT, name, id, "score.pdf", CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE &&
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name) == IPP_STATUS_OK;
    if (!sent) {
      error = CupsFailureReason();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, name, id, 0);
    }
    return sent;
  }

  std::string queue_;
  std::string destination_;  // the queue's name as CUPS gave it
  peripherals::EscpInterpreter interpreter_;
  peripherals::JobEnd job_;
  std::deque<std::vector<peripherals::Sheet>> unsent_;
  bool ready_ = false;
  bool ready_known_ = false;
  bool warned_not_ready_ = false;
  std::size_t told_ = 0;  // how many of unsent_, from the front, were told of
  bool closing_ = false;
  WriteFailures& failures_;
};

}  // namespace

std::unique_ptr<pc::PrinterPort> OpenCupsPrinter(const std::string& queue,
                                                 const peripherals::VirtualPrinterOptions& options,
                                                 WriteFailures& failures) {
  return std::make_unique<CupsPrinter>(queue, options, failures);
}

}  // namespace host
