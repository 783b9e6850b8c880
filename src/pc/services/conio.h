#pragma once
// The run-time library's console: unbuffered, unechoed key reads. An extended
// key reads as 0 and then its scan code.

namespace pc {

// Non-zero when a read would not wait.
int ConsoleKeyWaiting();
// The next code: a character code, or 0 followed by a scan code.
int ConsoleReadKey();

}  // namespace pc
