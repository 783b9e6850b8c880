#include "host/printer/printer_cups.h"

#include <cups/cups.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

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

class CupsPrinter final : public pc::PrinterPort {
 public:
  CupsPrinter(std::string queue, const peripherals::VirtualPrinterOptions& options)
      : queue_(std::move(queue)), interpreter_(options) {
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
    if (job_.open()) {
      // What lies on the sheet in the printer goes with the job.
      if (!interpreter_.current().dots.empty()) interpreter_.form_feed();
      job_.close();
      end_job();
    }
    if (!unsent_.empty() && !reported_unsent_) {
      std::fprintf(stderr, "kivoplay: %zu print job(s) could not be handed to %s\n", unsent_.size(),
                   QueueLabel(queue_).c_str());
      reported_unsent_ = true;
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

  void end_job() {
    std::vector<peripherals::Sheet> sheets = interpreter_.take_ejected();
    if (!sheets.empty()) unsent_.push_back(std::move(sheets));
    // Jobs that failed before go first, each as the job it was.
    while (!unsent_.empty()) {
      std::string error;
      if (!send(unsent_.front(), error)) {
        if (!warned_send_) {
          std::fprintf(stderr, "kivoplay: a print job could not be handed to %s: %s\n",
                       QueueLabel(queue_).c_str(), error.c_str());
          warned_send_ = true;
        }
        return;
      }
      unsent_.pop_front();
      warned_send_ = false;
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
      error = cupsLastErrorString();
      return false;
    }
    const bool sent =
        cupsStartDocument(CUPS_HTTP_DEFAULT, name, id, "score.pdf", CUPS_FORMAT_PDF, 1) ==
            HTTP_STATUS_CONTINUE &&
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE &&
        cupsFinishDocument(CUPS_HTTP_DEFAULT, name) == IPP_STATUS_OK;
    if (!sent) {
      error = cupsLastErrorString();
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
  bool warned_send_ = false;
  bool reported_unsent_ = false;
};

}  // namespace

std::unique_ptr<pc::PrinterPort> OpenCupsPrinter(
    const std::string& queue, const peripherals::VirtualPrinterOptions& options) {
  return std::make_unique<CupsPrinter>(queue, options);
}

}  // namespace host
