#pragma once
// The MIDI bytes to a port of the ALSA sequencer, each message scheduled on a
// queue at its emulated time.

#include <memory>
#include <string_view>

#include "host/midi/midi_output.h"

namespace host {

// client and port: numbers, or names as `aconnect -l` shows them. Throws
// std::runtime_error with one line when the sequencer cannot be opened or
// the port does not exist.
std::unique_ptr<MidiOutput> OpenAlsaPort(std::string_view client, std::string_view port);

}  // namespace host
