#pragma once
// The link behind a COM port, made from its setting.

#include <memory>

#include "host/serial/serial_setting.h"
#include "pc/host_interfaces.h"

namespace host {

// Null for `none`, and for a tty that cannot be opened, which is then one
// warning line on standard error: the MIDIATOR is simply not found there.
// The simulated MIDIATOR's bytes go to midi.
std::unique_ptr<pc::SerialLink> OpenSerialLink(const SerialSetting& setting, const char* variable,
                                               pc::MidiSink* midi);

}  // namespace host
