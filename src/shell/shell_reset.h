#pragma once

// The shell's state as the program starts with it: no colour choices, nothing
// saved, no panel open.
void ResetShell();

// Every module of the program back to its starting state, as the entry and
// each test fixture and benchmark begin.
void ResetProgram();
