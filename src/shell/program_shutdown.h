#pragma once
// The program's shutdown, apart from the rest of start-up so that the break
// handler of the timer driver can reach it and nothing else of the shell.

// Puts the timer, the output device, the fonts, the video mode and the
// drive and directory back as they were before the program started.
void ProgramShutdown();
