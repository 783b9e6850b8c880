#pragma once
// ALSA's library writes its own failures to standard error ("ALSA lib
// pcm.c: ... Unknown PCM default") while SDL looks for a sound card among
// the PCM devices; the program says in one line of its own what it means
// for the user instead. The MIDI sequencer port quiets the library itself.

namespace host {

void SilenceAlsaPcmMessages();

}  // namespace host
