#pragma once
// Runs the program on a virtual PC wired to the real world.

namespace host {

class MixedSoundOutput;

// The program's entry: DOS's argument vector in, exit code out.
using ProgramEntry = int (*)(int argc, char** argv);

// Runs entry on a machine set up from the environment. The process's exit
// status: the program's, 2 for a bad setting, or WriteFailures::kExitStatus
// when a file could not be written in full. A sound output given here takes
// the place of the one the settings name.
int Run(int argc, char** argv, ProgramEntry entry, MixedSoundOutput* audio_output = nullptr);

}  // namespace host
