/*
 * Checks how FindProgramDirectory splits a program's path into the directory before the last
 * backslash and a drive number, including a path too long for its buffer.
 */
#include "shell/program_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FindProgramDirectory, CutsTheFileNameAndFindsTheDrive) {
  const struct {
    const char* program;
    const char* directory;
    // Counted from 1 for A in either letter case, so C gives 3 and d gives 4; 0 means the path
    // names no drive.
    std::int16_t drive;
  } cases[] = {
      {"C:\\KIVO\\KIVOPLAY.EXE", "C:\\KIVO", 3}, {"C:\\KIVOPLAY.EXE", "C:", 3},
      {"d:\\a\\b\\kivoplay", "d:\\a\\b", 4},     {"KIVOPLAY.EXE", "", 0},
      {"\\KIVO\\KIVOPLAY.EXE", "\\KIVO", 0},
  };
  for (const auto& c : cases) {
    const ProgramDirectory own = FindProgramDirectory(c.program);
    EXPECT_STREQ(own.path, c.directory) << c.program;
    EXPECT_EQ(own.drive, c.drive) << c.program;
  }
}

TEST(FindProgramDirectory, StaysInsideItsBufferForLongPaths) {
  // 3 + 120 + 13 characters make 136, so the last backslash lies beyond what the copy holds.
  const std::string program = "E:\\" + std::string(120, 'X') + "\\KIVOPLAY.EXE";
  const ProgramDirectory own = FindProgramDirectory(program.c_str());
  // The copy keeps 79 characters, which hold no further '\': the walk stops
  // at the one after the drive.
  EXPECT_STREQ(own.path, "E:");
  EXPECT_EQ(own.drive, 5);
}

}  // namespace
