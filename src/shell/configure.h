#pragma once
// CONFIGURE: the panel that chooses the output device, starts it, makes it
// OutputDevice and stores its digit in sounder.txt.

// The menu command; Escape leaves everything as it was.
void ConfigureDevice();
