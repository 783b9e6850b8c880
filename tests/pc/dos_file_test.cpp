// The DOS file service over host files: only regular files open, and
// nothing waits on a FIFO, a device or a socket.

#include "pc/services/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "pc/machine.h"
#include "support/program_run.h"

namespace {

using testing_support::TempDir;

// Opens the far end of a FIFO if an open of it still waits after a while,
// so a fault fails the test instead of hanging it.
class FifoWatchdog {
 public:
  // The body is empty because the thread starts in the initialiser list and runs watch() at once,
  // possibly before the constructor returns.
  explicit FifoWatchdog(std::filesystem::path fifo)
      : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
  // Setting done_ under the mutex keeps the wake-up from falling between the watcher's check of
  // done_ and its sleep. The join comes before the members are destroyed, since watch() uses them
  // until it returns.
  ~FifoWatchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    // True means done_ was set within five seconds, so the FIFO is never touched. False means the
    // time ran out with the test still going.
    if (wake_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
    fired_ = true;
    // Open for both reading and writing, this descriptor serves as the missing reader or writer,
    // so a stuck open in either direction returns.
    far_end_ = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
    // Keeps the far end open until the destructor runs. The wait lets go of the mutex, which the
    // destructor needs to set done_.
    wake_.wait(lock, [this] { return done_; });
    if (far_end_ >= 0) ::close(far_end_);
  }

  std::filesystem::path fifo_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  // Atomic because the test thread reads it through fired() without taking the mutex.
  std::atomic<bool> fired_ = false;
  int far_end_ = -1;
  // Declared last so that the mutex, the condition and the flags exist before the thread uses
  // them.
  std::thread thread_;
};

class DosFileTest : public ::testing::Test {
 protected:
  DosFileTest() : machine_(Config(dir_.path()), pc::MachineHost{}) {}

  static pc::MachineConfig Config(const std::filesystem::path& dir) {
    pc::MachineConfig config;
    config.drives[2] = dir;
    config.start_directory = dir;
    return config;
  }

  // Declared before machine_, whose configuration takes its path, and so destroyed after it.
  TempDir dir_;
  pc::Machine machine_;
};

TEST_F(DosFileTest, FifosDevicesSocketsAndDirectoriesCannotBeOpenedAndNothingWaits) {
  const auto fifo = dir_.path() / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Gives DEVICES\ZERO and DEVICES\TTY a way to real devices through a linked directory, while
  // DEVICE.TXT is itself a link to one.
  std::filesystem::create_directory_symlink("/dev", dir_.path() / "devices");
  std::filesystem::create_symlink("/dev/null", dir_.path() / "device.txt");
  std::filesystem::create_directory(dir_.path() / "folder");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir_.path() / "socket.txt").string();
  // Strictly less, because strcpy also writes a terminating zero into the fixed array.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // Started before the first open; its five seconds cover all 30 opens, six names in five modes
  // each.
  FifoWatchdog watchdog(fifo);
  for (const char* name :
       {"PIPE.TXT", "DEVICE.TXT", "SOCKET.TXT", "FOLDER", "DEVICES\\ZERO", "DEVICES\\TTY"}) {
    for (const char* mode : {"r", "rb", "w", "a", "r+"}) {
      pc::DosFile* file = pc::DosOpen(name, mode);
      EXPECT_EQ(file, nullptr) << name << " " << mode;
      if (file != nullptr) pc::DosClose(file);
    }
  }
  EXPECT_FALSE(watchdog.fired()) << "an open waited on the FIFO";
  ::close(sock);
}

TEST_F(DosFileTest, RegularFilesOpenReadWriteAndTruncateAsBefore) {
  std::ofstream(dir_.path() / "sounder.txt") << "2";
  pc::DosFile* read = pc::DosOpen("SOUNDER.TXT", "r");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(pc::DosGetc(read), '2');
  EXPECT_EQ(pc::DosGetc(read), EOF);
  EXPECT_EQ(pc::DosClose(read), 0);

  pc::DosFile* write = pc::DosOpen("sounder.txt", "w");
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(pc::DosPutc('1', write), '1');
  EXPECT_EQ(pc::DosClose(write), 0);
  std::ifstream in(dir_.path() / "sounder.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1");

  // The file holds "1" here, so appending '3' makes two bytes; an open that truncated would leave
  // one.
  pc::DosFile* append = pc::DosOpen("SOUNDER.TXT", "a");
  ASSERT_NE(append, nullptr);
  pc::DosPutc('3', append);
  pc::DosClose(append);
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "sounder.txt"), 2u);

  pc::DosFile* created = pc::DosOpen("NEW.TXT", "wb");
  ASSERT_NE(created, nullptr);
  pc::DosClose(created);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_.path() / "NEW.TXT"));
  EXPECT_EQ(pc::DosOpen("MISSING.TXT", "r"), nullptr);
}

}  // namespace
