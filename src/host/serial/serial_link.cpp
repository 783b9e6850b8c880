/*
 * Switches on the setting's kind and gives the caller ownership of a new link; a tty is opened
 * right here, so an open error surfaces at this call and not at the first byte.
 */
#include "host/serial/serial_link.h"

#include <cstdio>
#include <string>

#include "host/serial/serial_tty.h"
#include "peripherals/midi/midiator_sim.h"

namespace host {

std::unique_ptr<pc::SerialLink> OpenSerialLink(const SerialSetting& setting, const char* variable,
                                               pc::MidiSink* midi) {
  switch (setting.kind) {
    case SerialKind::kMidiator:
      return std::make_unique<peripherals::MidiatorSim>(setting.events_per_probe, midi);
    case SerialKind::kTty: {
      std::string error;
      // Open fills error only when it fails, so the text is read only when tty is null.
      auto tty = SerialTty::Open(setting.tty, setting.baud, error);
      if (!tty) {
        std::fprintf(stderr, "kivoplay: %s: cannot open %s (%s): no MIDIATOR there\n", variable,
                     setting.tty.c_str(), error.c_str());
      }
      return tty;
    }
    case SerialKind::kNone:
      break;
  }
  return nullptr;
}

}  // namespace host
