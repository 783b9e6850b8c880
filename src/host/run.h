#pragma once
// Runs the program on a virtual PC wired to the real world.

namespace host {

// The process's exit status: the program's, 2 for a bad setting, or
// WriteFailures::kExitStatus when a file could not be written in full.
int Run(int argc, char** argv);

}  // namespace host
