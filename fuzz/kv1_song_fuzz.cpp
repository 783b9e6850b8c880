// Any bytes as a song file: read by the KV1 reader, every page that holds
// something drawn, and the song played for a while on the FM synthesizer
// or the speaker. One virtual PC serves the whole run.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/page_render.h"
#include "display/scaled.h"
#include "pc/machine.h"
#include "shell/shell_reset.h"
#include "song/song_file.h"
#include "song/song_model.h"
#include "song/song_play.h"
#include "sound/fm.h"
#include "sound/note_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

namespace {

// Playing stops with Escape after this much emulated time, so a song of
// long notes takes no longer than a short one.
constexpr pc::Cycles kPlayCycles = 1500 * pc::kFastTickCycles;

// Presses Escape once the song has played its share.
class PlayLimit final : public pc::InputSource {
 public:
  void arm(pc::Cycles now) {
    stop_at_ = now + kPlayCycles;
    pressed_ = false;
  }
  void poll(pc::InputContext& ctx, bool) override {
    if (pressed_ || ctx.now() < stop_at_ || !ctx.keyboard_idle()) return;
    ctx.press_key({27, 0x01});
    pressed_ = true;
  }
  std::optional<pc::Cycles> next_due(const pc::InputContext&) const override {
    if (pressed_) return std::nullopt;
    return stop_at_;
  }

 private:
  pc::Cycles stop_at_ = 0;
  bool pressed_ = true;
};

struct Rig {
  std::filesystem::path dir;
  PlayLimit limit;
  pc::Machine* machine = nullptr;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Rig& rig = TheRig();
  char dir_template[] = "/tmp/kivoplay-fuzz-XXXXXX";
  rig.dir = ::mkdtemp(dir_template);
  pc::MachineConfig config;
  config.drives[2] = rig.dir;
  config.drives[3] = std::filesystem::path(KIVOPLAY_BUILD_DIR);
  config.start_directory = rig.dir;
  pc::MachineHost host;
  host.inputs = {&rig.limit};
  host.write_stdout = [](std::string_view) {};
  // Lives as long as the process.
  rig.machine = new pc::Machine(config, host);
  std::atexit([] { std::filesystem::remove_all(TheRig().dir); });

  ResetProgram();
  GfxSetVideoMode(kGfxMode640x480x16);
  ScaleX = ScaleY = 1.0f;
  DrawGlyphSheet();
  BuildGlyphImages();
  GfxRegisterFonts("D:\\TESSARY.FON");
  GfxSetFont("n2");
  GfxSetTextVector(1, 0);
  FillPitchTables();
  TimerInstall();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = TheRig();
  std::ofstream(rig.dir / "FUZZ.KV1", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (SongLoad("FUZZ.KV1", kSongLoadPlayMany) != 1) return 0;

  std::set<std::int16_t> pages;
  for (const SongElement* e = SongHead; e != nullptr; e = e->next) {
    if (e->page >= 1 && e->page <= PageLimit) pages.insert(e->page);
  }
  for (const std::int16_t page : pages) {
    GfxClearScreen(kGfxClearScreen);
    ShowPage(page);
  }

  OutputDevice = size % 2 == 0 ? kDeviceFm : kDeviceSpeaker;
  if (OutputDevice == kDeviceFm) FmInit();
  rig.limit.arm(rig.machine->now());
  SongPlay();
  if (OutputDevice == kDeviceFm) FmShutdown();
  OutputDevice = 0;
  SongClear();
  return 0;
}
