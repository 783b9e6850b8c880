#include "host/printer/printer_pdf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "host/files/folder_of.h"
#include "host/files/stale_temporaries.h"
#include "peripherals/printer/escp_interpreter.h"
#include "peripherals/printer/printer_job.h"
#include "peripherals/printer/sheet_pdf.h"

namespace host {
namespace {

constexpr std::uint8_t kReady = 0x90;

std::string ErrnoText() { return std::generic_category().message(errno); }

// ".NAME.kivoplay-": the start of the names the document is written under
// before it is renamed to path; the writer's process id follows.
std::string TemporaryPrefix(const std::filesystem::path& path) {
  std::string prefix(1, '.');
  prefix.append(path.filename().string()).append(".kivoplay-");
  return prefix;
}

// Temporaries of path left by runs that are gone.
void RemoveStaleTemporariesOf(const std::filesystem::path& path) {
  const std::string prefix = TemporaryPrefix(path);
  RemoveStaleTemporaries(FolderOf(path), [&prefix](std::string_view name) {
    return name.starts_with(prefix) ? ProcessIdIn(name.substr(prefix.size())) : std::nullopt;
  });
}

// The document goes to a new file beside path first, so a reader never
// meets half of it and a failed write leaves the last complete one.
bool WriteAtomically(const std::filesystem::path& path,
                     const std::vector<const peripherals::Sheet*>& sheets, std::string& error) {
  const std::filesystem::path temp =
      FolderOf(path) / (TemporaryPrefix(path) + std::to_string(::getpid()));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    ::unlink(temp.c_str());  // left by an earlier run that was killed
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    error = ErrnoText();
    return false;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    error = ErrnoText();
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = peripherals::RenderSheetsPdf(
      sheets,
      [file](const unsigned char* data, std::size_t size) {
        return std::fwrite(data, 1, size, file) == size;
      },
      error);
  if (ok && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)) {
    error = ErrnoText();
    ok = false;
  }
  if (std::fclose(file) != 0 && ok) {
    error = ErrnoText();
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = ErrnoText();
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

class PdfPrinter final : public pc::PrinterPort {
 public:
  PdfPrinter(std::filesystem::path path, const peripherals::VirtualPrinterOptions& options,
             WriteFailures& failures)
      : path_(std::move(path)), interpreter_(options), failures_(failures) {}
  ~PdfPrinter() override { close(); }
  PdfPrinter(const PdfPrinter&) = delete;
  PdfPrinter& operator=(const PdfPrinter&) = delete;

  std::uint8_t status(pc::Cycles) override { return kReady; }
  std::uint8_t initialise(pc::Cycles) override {
    interpreter_.initialise();
    return kReady;
  }
  std::uint8_t print(pc::Cycles now, std::uint8_t byte) override {
    interpreter_.feed(byte);
    job_.byte_printed(now);
    return kReady;
  }
  void idle(pc::Cycles now) override {
    if (job_.idle_ends_job(now, interpreter_.after_form_feed())) write_document();
  }
  void close() override {
    if (job_.open() || unwritten_) write_document();
    job_.close();
  }

 private:
  // The sheets that have left the printer, and the one in it when it has
  // dots: the next job goes on printing on that one.
  void write_document() {
    for (peripherals::Sheet& sheet : interpreter_.take_ejected()) kept_.push_back(std::move(sheet));
    std::vector<const peripherals::Sheet*> sheets;
    for (const peripherals::Sheet& sheet : kept_) sheets.push_back(&sheet);
    if (!interpreter_.current().dots.empty()) sheets.push_back(&interpreter_.current());
    if (sheets.empty()) return;
    std::string error;
    unwritten_ = !WriteAtomically(path_, sheets, error);
    if (!unwritten_) return;
    // Nothing of this document reached path: what is there is as it was.
    std::error_code ec;
    const bool earlier = std::filesystem::exists(path_, ec);
    failures_.report("the printed sheets", path_, error,
                     earlier ? "the file keeps the last complete document" : "nothing was written");
  }

  std::filesystem::path path_;
  peripherals::EscpInterpreter interpreter_;
  peripherals::JobEnd job_;
  std::vector<peripherals::Sheet> kept_;
  WriteFailures& failures_;
  bool unwritten_ = false;
};

}  // namespace

std::unique_ptr<pc::PrinterPort> OpenPdfPrinter(const std::filesystem::path& path,
                                                const peripherals::VirtualPrinterOptions& options,
                                                WriteFailures& failures) {
  std::error_code ec;
  if (path.empty() || std::filesystem::is_directory(path, ec) ||
      ::access(FolderOf(path).c_str(), W_OK | X_OK) != 0) {
    return nullptr;
  }
  RemoveStaleTemporariesOf(path);
  return std::make_unique<PdfPrinter>(path, options, failures);
}

}  // namespace host
