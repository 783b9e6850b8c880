#pragma once
// ALSA's library writes its own failures to standard error ("ALSA lib
// pcm.c: ... Unknown PCM default") while SDL looks for a sound card; the
// program says in one line of its own what it means for the user instead.

namespace host {

void SilenceAlsaLibraryMessages();

}  // namespace host
