#pragma once
// A MIDI destination outside the sound card's mix: a sequencer port or a file.

#include <optional>
#include <string>

#include "pc/host_interfaces.h"

namespace host {

class MidiOutput : public pc::MidiSink {
 public:
  // The run begins at emulated time now.
  virtual void start(pc::Cycles now) = 0;
  // The run has ended at end, in whatever way: keys still sounding are
  // silenced and files finished. Returns a line saying what went wrong.
  virtual std::optional<std::string> close(pc::Cycles end) = 0;
};

}  // namespace host
