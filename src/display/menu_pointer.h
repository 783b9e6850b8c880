#pragma once
// The selection pointer's design-space position, shared by the FEATURES menu,
// the song chooser and CONFIGURE; each user gives the previous values back on
// closing. Its glyph is DrawPointer (glyphs.h).

extern float MenuPointerX;
extern float MenuPointerY;
