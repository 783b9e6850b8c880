// The check a soundfont passes at start, before anything loads it: a RIFF
// sfbk form as long as the file, its INFO, sdta and pdta lists inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "peripherals/sound/midi_synth.h"
#include "support/program_run.h"
#include "support/soundfont_forms.h"

namespace {

using testing_support::HollowSoundfont;
using testing_support::RiffChunk;
using testing_support::RiffForm;
using testing_support::RiffList;

// The explicit length 4 keeps the zero bytes; built from the bare literal, the string would stop
// after its first byte.
const std::string kInfo = RiffList("INFO", RiffChunk("ifil", std::string("\2\0\1\0", 4)));
const std::string kSdta = RiffList("sdta", RiffChunk("smpl", std::string(8, '\0')));
const std::string kPdta = RiffList("pdta", RiffChunk("phdr", std::string(38, '\0')));

// Each row goes through a real file, and the returned text decides: an empty string means
// accepted, anything else must open with the path and hold the row's phrase.
TEST(SoundfontCheck, TakesWholeFormsAndNamesWhatIsWrongWithOthers) {
  const std::string whole = RiffForm("sfbk" + kInfo + kSdta + kPdta);
  std::string size_too_large = whole;
  // Byte 4 is the low byte of the form's little-endian size. The form holds 114 bytes after its
  // 8-byte header, so this claims 116 with no carry into byte 5, two more than the file has.
  size_too_large[4] = static_cast<char>(size_too_large[4] + 2);
  // A list whose size reaches past the end of the form.
  std::string list_past_end = RiffForm("sfbk" + kInfo + kSdta + kPdta.substr(0, 8));
  struct Row {
    const char* name;
    std::string bytes;
    const char* says;  // empty: accepted
  };
  // The rows with a wrong length leave the size field alone and change the file: cut short has 112
  // bytes of 122, and the tail adds 4.
  const Row rows[] = {
      {"whole", whole, ""},
      {"presets only noise", HollowSoundfont(), ""},
      // Odd lists padded, as RIFF says, and unpadded, as some fonts are written.
      {"padded odd list",
       RiffForm("sfbk" + kInfo + RiffList("sdta", RiffChunk("smpl", "abc", false)) + kPdta), ""},
      {"unpadded odd list",
       RiffForm("sfbk" + kInfo +
                RiffChunk("LIST", "sdta" + RiffChunk("smpl", "abc", false), false) + kPdta),
       ""},
      {"text", "not a soundfont\n", "not a RIFF sfbk form"},
      {"a WAV file", RiffForm("WAVE" + RiffChunk("fmt ", std::string(16, '\0'))),
       "not a RIFF sfbk form"},
      {"cut short", whole.substr(0, whole.size() - 10), "the file has"},
      {"bytes after the form", whole + "tail", "the file has"},
      {"size too large", size_too_large, "the file has"},
      {"a list past the end", list_past_end, "runs past the end"},
      {"no pdta", RiffForm("sfbk" + kInfo + kSdta), "no pdta list"},
      {"no INFO", RiffForm("sfbk" + kSdta + kPdta), "no INFO list"},
      {"empty", "", "not a RIFF sfbk form"},
  };
  testing_support::TempDir dir;
  for (const Row& row : rows) {
    // The row's name becomes a file name, so it must hold no path separator.
    const auto path = dir.path() / (std::string(row.name) + ".sf2");
    testing_support::WriteFile(path, row.bytes);
    const std::string problem = peripherals::SoundfontProblem(path);
    if (row.says[0] == '\0') {
      EXPECT_EQ(problem, "") << row.name;
    } else {
      // Position 0 makes this a prefix check: the message has to start with the path, not just
      // mention it.
      EXPECT_EQ(problem.find(path.string() + " is not a soundfont: "), 0u) << problem;
      EXPECT_NE(problem.find(row.says), std::string::npos) << row.name << ": " << problem;
    }
  }
  // A directory exists but is no file, so it gets the same wording as bad bytes; a missing path
  // gets its own message.
  EXPECT_NE(peripherals::SoundfontProblem(dir.path()).find("is not a soundfont"),
            std::string::npos);
  EXPECT_NE(peripherals::SoundfontProblem(dir.path() / "none.sf2").find("does not exist"),
            std::string::npos);
}

TEST(SoundfontCheck, TakesTheFontsDebianInstalls) {
  int checked = 0;
  for (const char* path :
       {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf3/MuseScore_General.sf3"}) {
    if (!std::filesystem::exists(path)) continue;
    EXPECT_EQ(peripherals::SoundfontProblem(path), "") << path;
    ++checked;
  }
  // Without the skip, a machine with none of the fonts would report a pass though nothing was
  // checked. One installed font is enough to count.
  if (checked == 0) GTEST_SKIP() << "no soundfont installed (timgm6mb-soundfont)";
}

}  // namespace
