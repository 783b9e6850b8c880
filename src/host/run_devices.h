#pragma once
// What a run of the player plugs into the virtual PC besides its sound: the
// window or the headless presenter, the key script, the trace, screenshots,
// the printer on LPT1 and the links behind COM1 and COM2.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/files/trace_file.h"
#include "host/input/key_script.h"
#include "host/input/signal_input.h"
#include "host/run_sound.h"
#include "host/settings.h"
#include "host/video/headless_video.h"
#include "host/video/png_io.h"
#include "host/video/sdl_window.h"
#include "host/write_failures.h"
#include "pc/machine.h"

namespace host {

class AudioPacer;

class RunDevices {
 public:
  // What the user sees and types with, and the trace. Throws DevicesRefused.
  // The opening keys go before the key script's; with no key script they
  // leave the keyboard to the window when done, and type nothing else.
  RunDevices(const Settings& settings, WriteFailures& failures,
             std::vector<ScriptCommand> opening_keys = {});
  ~RunDevices();
  RunDevices(const RunDevices&) = delete;
  RunDevices& operator=(const RunDevices&) = delete;

  // The sound, then the printer and the COM links, which may send it MIDI.
  // Throws DevicesRefused. interrupt_key must outlive the devices.
  void plug_in(const Settings& settings, RunSound sound, SignalInput& interrupt_key,
               WriteFailures& failures);
  const RunSound& sound() const { return sound_; }
  // The machine's view of them all, the sound included.
  const pc::MachineHost& machine_host() const { return machine_host_; }
  bool can_type() const { return window_ || script_; }
  void flush_trace();

 private:
  std::unique_ptr<KeyScript> script_;
  std::unique_ptr<KeyScript> opening_keys_;  // when there is no key script
  std::unique_ptr<TraceFile> trace_;
  std::unique_ptr<SdlWindow> window_;
  HeadlessVideo headless_;
  // Made before, and so gone after, everything that sends it sound.
  RunSound sound_;
  std::unique_ptr<pc::PrinterPort> printer_;
  PngScreenshotWriter screenshots_;
  std::unique_ptr<AudioPacer> audio_pacer_;
  std::array<std::unique_ptr<pc::SerialLink>, 2> com_links_;
  pc::MachineHost machine_host_;
};

// One line naming the setting that cannot be used, and why.
struct DevicesRefused {
  std::string message;
};

// The machine as the settings make it, with the program at argv0.
pc::MachineConfig MachineConfigOf(const Settings& settings, const MidiDestination& midi,
                                  const char* argv0);

}  // namespace host
