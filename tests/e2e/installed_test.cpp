// The programs installed as a desktop user gets them (cmake --install into a
// prefix no user can write): each user's own folder, made at the first start
// and kept; the desktop entry, the file type and the thumbnailer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "support/installed_program.h"
#include "support/kv1_tool.h"
#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

// A missing file reads as an empty string, so two missing files compare equal; a check that
// compares two files needs other proof that they exist.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Asks the shell whether it can find the command, so that checks needing an optional tool can be
// left out where it is absent.
bool HasCommand(const char* name) {
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// The suite installs once into a read-only prefix that its tests share, while each test has its
// own dir_ with a fresh home and output folder. Tests therefore cannot see each other's user
// files, and within one test successive calls of run() act as successive starts by the same user.
class InstalledTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come first: prefix() reads this pointer. It is a pointer so that the directory lives
    // from suite set-up to tear-down, not for the whole process.
    prefix_dir_ = new TempDir;
    const std::string command = "cmake --install " + std::string(KIVOPLAY_BUILD_DIR) +
                                " --prefix " + prefix().string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Read-only for every user; the runs below are the unprivileged nobody's.
    ASSERT_EQ(std::system(("chmod -R a-w " + prefix().string()).c_str()), 0);
  }
  static void TearDownTestSuite() {
    // Entries can be removed only from directories that are writable, so the owner's write
    // permission has to return before the TempDir is deleted.
    std::system(("chmod -R u+w " + prefix_dir_->path().string()).c_str());
    delete prefix_dir_;
  }
  static fs::path prefix() { return prefix_dir_->path() / "prefix"; }

  // The program runs as another user, who must be able to pass through dir_ and create files in
  // home() and out(). Permissions are set after creation because the umask can narrow the mode a
  // new directory gets.
  InstalledTest() {
    fs::create_directories(home());
    fs::create_directories(out());
    fs::permissions(dir_.path(), fs::perms::all);
    fs::permissions(home(), fs::perms::all);
    fs::permissions(out(), fs::perms::all);
  }

  // Starts the installed program as the unprivileged user, with HOME inside this test's directory.
  // Values in env are applied last and so replace the defaults.
  ProgramRun run(const std::string& script, std::map<std::string, std::string> env = {}) {
    ProgramOptions options;
    options.binary = prefix() / "bin" / "kivoplay";
    options.working_directory = out();
    options.script = script;
    options.env = {{"HOME", home().string()}, {"KIVOPLAY_TRACE", (out() / "trace.txt").string()}};
    // Without this, a value inherited from the tester's session could move the program's folder
    // away from folder(). It is left alone when the caller sets its own.
    if (!env.contains("XDG_DATA_HOME")) options.unset_env = {"XDG_DATA_HOME"};
    for (auto& [name, value] : env) options.env[name] = value;
    // Root would ignore the missing write bits, and the prefix would not be read-only in effect.
    options.unprivileged = true;
    return testing_support::RunProgram(options);
  }
  fs::path home() const { return dir_.path() / "home"; }
  fs::path out() const { return dir_.path() / "out"; }
  // The place used when XDG_DATA_HOME is unset or not absolute.
  fs::path folder() const { return home() / ".local" / "share" / "kivoplay"; }
  std::string shot(const std::string& name) const {
    return "shot " + (out() / (name + ".png")).string() + "\n";
  }
  // Returns colour indices, not colours. An unreadable image records a failure as well as giving
  // an empty screen, so two unreadable ones cannot pass as equal.
  std::vector<std::uint8_t> screen(const fs::path& png) const {
    const auto image = host::ReadIndexedPng(png);
    EXPECT_TRUE(image) << png;
    return image ? image->indices : std::vector<std::uint8_t>{};
  }

  static TempDir* prefix_dir_;
  TempDir dir_;
};

TempDir* InstalledTest::prefix_dir_ = nullptr;

// The first song of the build directory's OPEN, as the build directory's
// program shows it.
std::vector<std::uint8_t> FirstSongFromTheBuildDirectory(const fs::path& png) {
  // The binary is left unset here, unlike in run(), so RunProgram's default program makes the
  // reference picture.
  ProgramOptions options;
  options.script = std::string(testing_support::kPastStartPauses) +
                   testing_support::kOpenFirstSong + "shot " + png.string() + "\nkey esc y\n";
  EXPECT_EQ(testing_support::RunProgram(options).exit_code, 0);
  const auto image = host::ReadIndexedPng(png);
  return image ? image->indices : std::vector<std::uint8_t>{};
}

TEST_F(InstalledTest, ANewUsersFirstStartListsTheSampleSongsAndKeepsConfiguresChoice) {
  using testing_support::kConfigure;
  using testing_support::kOpenFirstSong;
  using testing_support::kPastStartPauses;
  // OPEN, the first song; then CONFIGURE's first line, the PC speaker.
  const auto first = run(std::string(kPastStartPauses) + kOpenFirstSong + shot("song") +
                         kConfigure + "key enter\nkey esc y\n");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(screen(out() / "song.png"), FirstSongFromTheBuildDirectory(out() / "build.png"));
  for (const char* name : {"MELODY.KV1", "RAINSONG.KV1", "tessary.fon"}) {
    EXPECT_EQ(FileText(folder() / name), FileText(prefix() / "share" / "kivoplay" / name)) << name;
  }
  // A folder starts with "2", so "1" can only come from the choice made in CONFIGURE.
  EXPECT_EQ(FileText(folder() / "sounder.txt"), "1");

  // The next start plays on the speaker it reads there.
  const auto next = run(std::string(kPastStartPauses) + kOpenFirstSong + testing_support::kPlay +
                        "wait 300\nkey esc\nwait 1\nkey esc y\n");
  ASSERT_EQ(next.exit_code, 0) << next.err;
  const auto trace = testing_support::ReadTrace(out() / "trace.txt");
  bool speaker = false;
  bool fm = false;
  for (const auto& line : trace) {
    // Port 0x42 is the PC timer channel that drives the speaker. For FM, only a write to register
    // 0xB0 with bit 0x20, key on, counts: 0x31 would set the flag, 0x11 would not, so writes that
    // merely silence the chip are allowed.
    if (line.kind == "out" && line.a == 0x42) speaker = true;
    if (line.kind == "fm" && line.a == 0xB0 && (line.b & 0x20) != 0) fm = true;
  }
  EXPECT_TRUE(speaker);
  EXPECT_FALSE(fm);
}

TEST_F(InstalledTest, EveryStartAddsWhatIsMissingOverwritesNothingAndRefreshesTheFont) {
  const std::string quit = std::string(testing_support::kPastStartPauses) + "key esc y\n";
  // The first start fills the folder; what follows then removes one file and alters the other
  // three, so the second start meets each case at once.
  ASSERT_EQ(run(quit).exit_code, 0);
  fs::remove(folder() / "MELODY.KV1");
  std::ofstream(folder() / "RAINSONG.KV1") << "the user's own";
  std::ofstream(folder() / "sounder.txt") << "4";
  std::ofstream(folder() / "tessary.fon") << "an older font";
  const auto again = run(quit);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  const fs::path share = prefix() / "share" / "kivoplay";
  EXPECT_EQ(FileText(folder() / "MELODY.KV1"), FileText(share / "MELODY.KV1"));
  EXPECT_EQ(FileText(folder() / "RAINSONG.KV1"), "the user's own");
  EXPECT_EQ(FileText(folder() / "sounder.txt"), "4");
  // The font is the one existing file that is replaced; the altered song and the sounder choice
  // above are kept.
  EXPECT_EQ(FileText(folder() / "tessary.fon"), FileText(share / "tessary.fon"));
  // Nothing but what the folder holds: no temporaries left.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder())) ++entries;
  // The four are the two songs, the font and sounder.txt.
  EXPECT_EQ(entries, 4u);
}

TEST_F(InstalledTest, TheFolderLiesInXdgDataHomeWhenThatIsAnAbsolutePath) {
  const std::string quit = std::string(testing_support::kPastStartPauses) + "key esc y\n";
  struct Case {
    std::string xdg_data_home;
    fs::path folder;
  };
  // The relative path must be ignored in favour of the default folder. The first case writes
  // elsewhere, so a sounder.txt found in folder() can only come from the second run.
  const Case cases[] = {
      {(home() / "data").string(), home() / "data" / "kivoplay"},
      {"relative/data", folder()},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(quit, {{"XDG_DATA_HOME", c.xdg_data_home}}).exit_code, 0) << c.xdg_data_home;
    EXPECT_EQ(FileText(c.folder / "sounder.txt"), "2") << c.xdg_data_home;
  }
  // A folder that cannot be made is said in one line, before anything starts.
  const auto refused = run(quit, {{"XDG_DATA_HOME", (prefix() / "share").string()}});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("cannot fill the program's folder"), std::string::npos) << refused.err;
}

TEST_F(InstalledTest, TheDesktopEntryFileTypeAndThumbnailerWork) {
  const fs::path share = prefix() / "share";
  if (HasCommand("desktop-file-validate")) {
    EXPECT_EQ(
        std::system(("desktop-file-validate " + (share / "applications/kivoplay.desktop").string())
                        .c_str()),
        0);
  }
  // The newlines on both sides make this match a whole line, so extra arguments would fail it.
  EXPECT_NE(FileText(share / "applications/kivoplay.desktop").find("\nExec=kivoplay %f\n"),
            std::string::npos);
  for (const char* size : {"16x16", "48x48", "256x256"}) {
    EXPECT_TRUE(fs::exists(share / "icons/hicolor" / size / "apps/kivoplay.png")) << size;
  }

  // shared-mime-info's own tool reads the type: a glob of any case.
  if (!HasCommand("update-mime-database")) GTEST_SKIP() << "shared-mime-info is not installed";
  // The tool writes its results beside the packages folder, so it works on a private copy and not
  // on the read-only prefix.
  fs::create_directories(dir_.path() / "mime" / "packages");
  fs::copy_file(share / "mime/packages/kivoplay.xml", dir_.path() / "mime/packages/kivoplay.xml");
  ASSERT_EQ(std::system(("update-mime-database " + (dir_.path() / "mime").string()).c_str()), 0);
  const std::string globs = FileText(dir_.path() / "mime" / "globs2");
  // A line of globs2 is weight, type and pattern, with optional flags after a further colon. The
  // match begins at the first colon, so any weight will do, and ends with the newline, so a
  // case-sensitive flag fails it: "50:application/x-kv1:*.kv1" passes, the same with ":cs" added
  // does not.
  EXPECT_NE(globs.find(":application/x-kv1:*.kv1\n"), std::string::npos) << globs;
  EXPECT_NE(
      FileText(share / "thumbnailers/kivoplay.thumbnailer").find("MimeType=application/x-kv1;"),
      std::string::npos);

  // The thumbnailer's command as a file manager runs it: the first page at the size asked.
  std::istringstream entry(FileText(share / "thumbnailers/kivoplay.thumbnailer"));
  std::string exec;
  for (std::string line; std::getline(entry, line);) {
    if (line.starts_with("Exec=")) exec = line.substr(5);
  }
  const fs::path thumb = dir_.path() / "thumb.png";
  // Replaces the first occurrence of a field in exec. If the field is absent, find gives npos and
  // replace throws, so an entry lacking one of the three fails the test.
  const auto put = [&exec](const std::string& field, const std::string& value) {
    exec.replace(exec.find(field), field.size(), value);
  };
  put("%i", "'" + testing_support::SampleSong("RAINSONG.KV1").string() + "'");
  put("%o", thumb.string());
  put("%s", "128");
  // The installed bin comes first in PATH, so a program that Exec names without a directory is
  // taken from there.
  const std::string command = "PATH=" + (prefix() / "bin").string() + ":$PATH " + exec;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The reference is the same page and size made directly with the kv1 tool; the two files must
  // agree byte for byte.
  const auto made = testing_support::RunKv1(
      {"convert", testing_support::SampleSong("RAINSONG.KV1").string(),
       (dir_.path() / "expected.png").string(), "--page", "1", "--size", "128"},
      dir_.path());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(FileText(thumb), FileText(dir_.path() / "expected.png"));
  // Guards the comparison above, which two empty or missing files would also satisfy.
  EXPECT_FALSE(FileText(thumb).empty());
}

}  // namespace
