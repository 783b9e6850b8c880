#pragma once
// Runs the program on a virtual PC wired to the real world.

namespace host {

// The process's exit status: the program's, or 2 for a bad setting.
int Run(int argc, char** argv);

}  // namespace host
