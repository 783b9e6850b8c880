#pragma once
// The player on a virtual PC of its own, started as the program starts
// itself (pitch tables, fast timer, graphics mode, fonts, colours, title,
// output device, glyph cache) with one song opened, so that its pages and
// its playing are the program's own.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "pc/clock.h"
#include "pc/host_interfaces.h"
#include "pc/sound_events.h"
#include "program_folder.h"

namespace kv1tool {

// A song the player cannot open, or a machine that cannot be set up.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SessionOptions {
  std::filesystem::path song;   // the KV1 file
  std::filesystem::path fonts;  // tessary.fon
  int device = 2;               // what sounder.txt would say: 1 speaker, 2 FM, 4 MIDI
  pc::SoundEventSink* sound = nullptr;
  pc::MidiSink* midi = nullptr;
  std::vector<pc::InputSource*> inputs;
  bool mpu401 = false;
};

class PlayerSession {
 public:
  explicit PlayerSession(const SessionOptions& options);
  ~PlayerSession();
  PlayerSession(const PlayerSession&) = delete;
  PlayerSession& operator=(const PlayerSession&) = delete;

  // The name the heading shows.
  const std::string& dos_name() const { return dos_name_; }
  // Page Down from page 1 up to this page shows the song's last element.
  int last_page() const { return last_page_; }
  // The screen of one page, as Page Up and Page Down show it.
  host::IndexedImage page_screen(int page);
  // Plays the song as PLAY does; the emulated time it began.
  pc::Cycles play();
  pc::Cycles now() const;
  // What the program wrote to standard output.
  const std::string& program_output() const;

 private:
  struct Machine;
  std::unique_ptr<ProgramFolder> program_folder_;
  std::string dos_name_;
  int last_page_ = 1;
  std::unique_ptr<Machine> machine_;
};

// tessary.fon beside the tool, or where the fonts setting names it.
std::filesystem::path FontFileBesideTool(const char* argv0);

}  // namespace kv1tool
