#pragma once

// The display module's state as the program starts with it: no scale yet,
// an empty glyph cache, the pointer at its first place. Images are not
// released: they belonged to the far heap of an earlier machine.
void ResetDisplay();
