#pragma once
// Runs the program on a virtual PC wired to the real world.

namespace host {

// The program's entry: DOS's argument vector in, exit code out.
using ProgramEntry = int (*)(int argc, char** argv);

// Runs entry on a machine set up from the environment. The process's exit
// status: the program's, or 2 for a bad setting.
int Run(int argc, char** argv, ProgramEntry entry);

}  // namespace host
