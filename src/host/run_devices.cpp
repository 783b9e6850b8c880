/*
 * Makes the devices of one run and hands the virtual PC plain pointers to them, while RunDevices
 * keeps ownership. The constructor makes what can fail before there is sound, then plug_in takes
 * the opened sound, adds the rest and fills machine_host_. A null entry there means the device is
 * absent. Whatever the settings ask for and cannot have ends in DevicesRefused.
 */
#include "host/run_devices.h"

#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "host/audio/audio_pacer.h"
#include "host/executable_path.h"
#include "host/printer/printer_port.h"
#include "host/serial/serial_link.h"

namespace host {

RunDevices::RunDevices(const Settings& settings, WriteFailures& failures,
                       std::vector<ScriptCommand> opening_keys) {
  // At most one of script_ and opening_keys_ is set: with a key script, the opening keys are
  // joined to it and play as its first commands.
  if (settings.key_script) {
    auto loaded = LoadKeyScript(*settings.key_script);
    if (const auto* error = std::get_if<ScriptError>(&loaded)) throw DevicesRefused{error->message};
    auto& commands = std::get<std::vector<ScriptCommand>>(loaded);
    commands.insert(commands.begin(), std::make_move_iterator(opening_keys.begin()),
                    std::make_move_iterator(opening_keys.end()));
    script_ = std::make_unique<KeyScript>(std::move(commands));
  } else if (!opening_keys.empty()) {
    opening_keys_ = std::make_unique<KeyScript>(std::move(opening_keys), false);
  }
  if (settings.trace_file) {
    trace_ = TraceFile::Create(*settings.trace_file, failures);
    if (!trace_) {
      throw DevicesRefused{SettingName(Setting::kTrace) + ": cannot create " +
                           settings.trace_file->string()};
    }
  }
  if (settings.video == VideoKind::kWindow) {
    std::string error;
    window_ = SdlWindow::Open(error, settings.scale);
    if (!window_) {
      throw DevicesRefused{SettingName(Setting::kVideo) +
                           "=window: no window could be opened: " + error};
    }
  }
}

// Call once: the inputs are appended, so a second call would list them twice.
void RunDevices::plug_in(const Settings& settings, RunSound sound, SignalInput& interrupt_key,
                         WriteFailures& failures) {
  sound_ = std::move(sound);
  printer_ = OpenPrinter(settings.lpt1, settings.virtual_printer, failures);
  // No printer is a refusal only when the setting asked for one.
  if (!printer_ && settings.lpt1.kind != PrinterKind::kNone) {
    throw DevicesRefused{SettingName(Setting::kLpt1) + ": cannot write " +
                         settings.lpt1.path.string()};
  }
  if (sound_.audio) audio_pacer_ = std::make_unique<AudioPacer>(*sound_.audio);

  // The cast gives both branches one pointer type; headless_ stands in when there is no window.
  machine_host_.video = window_ ? static_cast<pc::VideoSink*>(window_.get()) : &headless_;
  machine_host_.trace = trace_.get();
  machine_host_.sound = sound_.audio;
  machine_host_.midi = sound_.midi.sink;
  machine_host_.screenshots = &screenshots_;
  machine_host_.lpt1 = printer_.get();
  if (window_) machine_host_.inputs.push_back(window_.get());
  if (script_) machine_host_.inputs.push_back(script_.get());
  if (opening_keys_) machine_host_.inputs.push_back(opening_keys_.get());
  machine_host_.inputs.push_back(&interrupt_key);
  if (audio_pacer_) machine_host_.inputs.push_back(audio_pacer_.get());

  const std::array<const SerialSetting*, 2> com_settings = {&settings.com1, &settings.com2};
  for (std::size_t i = 0; i < com_links_.size(); ++i) {
    const std::string name = SettingName(Setting::kComPorts, i);
    // The links are handed the MIDI sink, so machine_host_.midi has to be set before this loop.
    com_links_[i] = OpenSerialLink(*com_settings[i], name.c_str(), machine_host_.midi);
    machine_host_.com[i] = com_links_[i].get();
  }
}

// Defined here because the header only declares AudioPacer, and its unique_ptr needs the full type
// to delete it.
RunDevices::~RunDevices() = default;

void RunDevices::flush_trace() {
  if (trace_) trace_->flush();
}

pc::MachineConfig MachineConfigOf(const Settings& settings, const MidiDestination& midi,
                                  const char* argv0) {
  pc::MachineConfig config;
  // Comes from the opened MIDI destination, not from the settings, so that must be opened first.
  config.mpu401_present = midi.mpu401_present;
  config.clock = settings.clock;
  config.machine = settings.machine;
  config.cpu = settings.cpu;
  config.dos_major = settings.dos_major;
  config.dos_minor = settings.dos_minor;
  config.far_heap_bytes = settings.far_heap_bytes;
  config.drives = settings.drives;
  config.program_path = ExecutablePath(argv0);
  // With an error code, a current directory that cannot be read gives an empty path instead of an
  // exception.
  std::error_code ec;
  config.start_directory = std::filesystem::current_path(ec);
  return config;
}

}  // namespace host
