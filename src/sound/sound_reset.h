#pragma once

// The sound module's state as the program starts with it: no output device,
// empty pitch tables, the timer driver not installed.
void ResetSound();
