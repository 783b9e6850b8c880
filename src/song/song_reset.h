#pragma once

// The song module's state as the program starts with it: no song, no file
// names, page 1 at tempo 120. Blocks are not released: they belonged to the
// far heap of an earlier machine.
void ResetSong();
