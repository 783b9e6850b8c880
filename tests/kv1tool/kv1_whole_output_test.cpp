// kv1's outputs whole or untouched: interrupted, under a file-size limit,
// onto a full standard output, with inputs that are no regular files and
// with temporaries left by a run that was killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/kv1_tool.h"
#include "support/program_run.h"

namespace {

using testing_support::SampleSong;
namespace fs = std::filesystem;

// Starts the real kv1 program in a child process under a chosen hardship and checks its exit code,
// its exact messages and what is left on disk. A RunSetup describes the run, RunTool carries it
// out and returns an Ended, and the fixture gives each test an empty output folder and an empty
// TMPDIR side by side. Many tests put a previous output in place first and then demand that it is
// the only file left, with its bytes unchanged.
struct RunSetup {
  fs::path dir;     // the working directory, where outputs go
  fs::path tmpdir;  // TMPDIR of the run
  fs::path stdout_to = "/dev/null";
  rlim_t file_size_limit = 0;  // bytes; 0 none
  int interrupt = 0;           // sent once a temporary shows in dir
};

struct Ended {
  // It stays -1 when the program was ended by a signal instead of exiting by itself.
  int exit_code = -1;
  std::string err;
};

// Looks for the name prefix the tool gives its temporaries. RunTool polls it to learn that an
// output is being written.
bool HoldsTemporary(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".kv1-", 0) == 0) return true;
  }
  return false;
}

Ended RunTool(const std::vector<std::string>& args, const RunSetup& setup) {
  // The file lies beside the two folders and not in them, so it never shows in the lists of names
  // the tests compare.
  const fs::path err_file = setup.tmpdir.parent_path() / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    // The child leaves only by execv or _exit, so it never returns into the test program. 126
    // means the setup failed and 127 that the tool could not be started, both distinct from the
    // codes the tests expect.
    if (chdir(setup.dir.c_str()) != 0) _exit(126);
    setenv("TMPDIR", setup.tmpdir.c_str(), 1);
    // The file is opened without O_CREAT, so stdout_to must name something that exists.
    const int out = open(setup.stdout_to.c_str(), O_WRONLY);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (setup.file_size_limit != 0) {
      // The limit holds for each regular file the tool writes, stderr.txt included, so its
      // messages must also fit within it.
      const rlimit limit{setup.file_size_limit, setup.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(KV1_TOOL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs a null pointer after the last argument. The others point into the strings of
    // args, which live on until the call.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  bool interrupted = false;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs, which leaves room to watch for the
  // temporary. If the tool ends before one is seen, no signal is sent and the run keeps its normal
  // exit code.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (setup.interrupt != 0 && !interrupted && HoldsTemporary(setup.dir)) {
      kill(pid, setup.interrupt);
      interrupted = true;
    }
    // After the kill the loop goes on until waitpid has collected the child, so a run that hangs
    // gives -1 and leaves no process behind.
    if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::ifstream in(err_file);
  Ended ended;
  ended.err.assign(std::istreambuf_iterator<char>(in), {});
  ended.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ended;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Kv1WholeOutputTest : public ::testing::Test {
 protected:
  Kv1WholeOutputTest() {
    fs::create_directories(setup_.dir);
    fs::create_directories(setup_.tmpdir);
  }
  // An output already there, which a failed run must leave as it was.
  void Previous(const std::string& name) {
    std::ofstream(setup_.dir / name) << "the previous " << name;
  }
  // The folder's names must equal this one set, so a temporary left behind fails the test just as
  // a missing output does.
  void ExpectOnlyPrevious(const std::string& name) {
    EXPECT_EQ(Names(setup_.dir), std::set<std::string>{name});
    EXPECT_EQ(Bytes(setup_.dir / name), "the previous " + name);
    EXPECT_TRUE(Names(setup_.tmpdir).empty());
  }

  testing_support::TempDir temp_;
  // temp_ must stay declared before setup_: members are initialised in that order, and both paths
  // are made from it.
  RunSetup setup_{temp_.path() / "out", temp_.path() / "tmp"};
};

TEST_F(Kv1WholeOutputTest, AnInterruptedRunLeavesThePreviousOutputAndNothingElse) {
  struct Case {
    std::string output;
    int signal;
    std::string device;
  };
  // The build's sounder.txt beside the font names FM: the speaker run still
  // plays on the speaker and copies nothing to TMPDIR.
  for (const Case& c : {Case{"out.flac", SIGINT, "fm"}, Case{"out.wav", SIGTERM, "speaker"},
                        Case{"a.wav", SIGHUP, "fm"}}) {
    Previous(c.output);
    setup_.interrupt = c.signal;
    const Ended run = RunTool(
        {"convert", SampleSong("RAINSONG.KV1").string(), c.output, "--device", c.device}, setup_);
    // RunTool gives -1 for a death by signal, so the tool must catch the signal, clean up and exit
    // itself: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
    EXPECT_EQ(run.exit_code, 128 + c.signal) << c.output << ": " << run.err;
    ExpectOnlyPrevious(c.output);
    // The next case uses another name, and this file would break its check for a single one.
    fs::remove(setup_.dir / c.output);
  }
}

TEST_F(Kv1WholeOutputTest, AWriteOverTheFileSizeLimitIsStatusThreeAndLeavesTheOutputAsItWas) {
  const fs::path tune = fs::path(KIVOPLAY_SOURCE_DIR) / "tests/kv1tool/tunes/constructs.abc";
  struct Case {
    std::vector<std::string> args;
    std::string previous;  // the output, or for pages the first of them
    std::string named;
  };
  const std::string rain = SampleSong("RAINSONG.KV1").string();
  const Case cases[] = {
      {{"convert", rain, "out.pdf"}, "out.pdf", "out.pdf"},
      {{"convert", rain, "out.flac"}, "out.flac", "out.flac"},
      {{"convert", rain, "out.wav"}, "out.wav", "out.wav"},
      {{"convert", rain, "out.mid"}, "out.mid", "out.mid"},
      {{"convert", rain, "p%d.png"}, "p1.png", "p"},
      {{"convert", tune.string(), "OUT.KV1"}, "OUT.KV1", "OUT.KV1"},
  };
  // 200 bytes is less than each of these outputs needs. A write past the limit raises SIGXFSZ,
  // which ends a process by default, so status 3 and the message require that the tool does not
  // die of it.
  setup_.file_size_limit = 200;
  for (const Case& c : cases) {
    Previous(c.previous);
    const Ended run = RunTool(c.args, setup_);
    EXPECT_EQ(run.exit_code, 3) << c.named << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("kv1: " + c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    ExpectOnlyPrevious(c.previous);
    fs::remove(setup_.dir / c.previous);
  }
}

TEST_F(Kv1WholeOutputTest, StandardOutputThatCannotBeWrittenIsStatusThree) {
  const fs::path tune = fs::path(KIVOPLAY_SOURCE_DIR) / "tests/kv1tool/tunes/constructs.abc";
  // Opening /dev/full succeeds and each write to it fails for lack of space, so the fault shows
  // only once the output is written.
  setup_.stdout_to = "/dev/full";
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"info", SampleSong("RAINSONG.KV1").string()},
                                             {"--help"},
                                             {"convert", tune.string(), "OUT.KV1"}}) {
    const Ended run = RunTool(args, setup_);
    EXPECT_EQ(run.exit_code, 3) << args[0];
    EXPECT_EQ(run.err, "kv1: standard output: cannot be written: No space left on device\n");
  }
}

TEST_F(Kv1WholeOutputTest, AnOutputInAFolderThatIsNotThereIsStatusThree) {
  const Ended run =
      RunTool({"convert", SampleSong("MELODY.KV1").string(), "/no/such/dir/out.wav"}, setup_);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.err, "kv1: /no/such/dir/out.wav: cannot be written: No such file or directory\n");
}

TEST_F(Kv1WholeOutputTest, AnInputThatIsNoRegularFileIsRefusedAtOnce) {
  // Opening a FIFO to read waits for a writer, and none comes here. A tool that opened it in the
  // plain way would hang until RunTool's deadline.
  for (const char* fifo : {"FIFO.KV1", "fifo.abc", "fifo.mid"}) {
    ASSERT_EQ(mkfifo((setup_.dir / fifo).c_str(), 0644), 0);
  }
  fs::create_directory(setup_.dir / "FOLDER.KV1");
  // Reading /dev/zero never reaches an end. The link shows that the kind of the target decides,
  // while the message names the link as it was given.
  fs::create_symlink("/dev/zero", setup_.dir / "ZERO.KV1");
  const std::vector<std::vector<std::string>> cases = {
      {"info", "FIFO.KV1"},
      {"convert", "FIFO.KV1", "out.mid"},
      {"convert", "fifo.abc", "X.KV1"},
      {"convert", "fifo.mid", "X.KV1"},
      {"info", "FOLDER.KV1"},
      {"convert", "ZERO.KV1", "out.pdf"},
  };
  for (const auto& args : cases) {
    const std::string input = args[1];
    const Ended run = RunTool(args, setup_);
    EXPECT_EQ(run.exit_code, 1) << input;
    EXPECT_EQ(run.err, "kv1: " + input + ": not a regular file\n");
  }
  // Three FIFOs, a folder and a link: nothing was added by the refused runs.
  EXPECT_EQ(Names(setup_.dir).size(), 5u);
}

TEST_F(Kv1WholeOutputTest, TemporariesOfRunsThatAreGoneAreRemovedByTheNextRun) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process number and could pass for a
  // living run.
  waitpid(gone, nullptr, 0);
  const std::string dead = ".kv1-" + std::to_string(gone) + ".";
  const std::string alive = ".kv1-" + std::to_string(getpid()) + ".";
  for (const std::string& name :
       {dead + "out.mid", dead + "p3.png", dead + "p12.png", alive + "out.mid", dead + "x.mid"}) {
    std::ofstream(setup_.dir / name) << "a part";
  }
  const std::string melody = SampleSong("MELODY.KV1").string();
  ASSERT_EQ(RunTool({"convert", melody, "out.mid"}, setup_).exit_code, 0);
  // This run writes only p1.png, yet it removes the dead run's p3 and p12, because they match the
  // same p%d.png pattern.
  ASSERT_EQ(RunTool({"convert", melody, "p%d.png"}, setup_).exit_code, 0);
  // Another output's temporary and a living run's stay.
  EXPECT_EQ(Names(setup_.dir),
            (std::set<std::string>{"out.mid", "p1.png", alive + "out.mid", dead + "x.mid"}));
  EXPECT_TRUE(Names(setup_.tmpdir).empty());
}

}  // namespace
