// The bare OPL core, for fm_speed.sh to race the player against: the FM
// register writes of a device trace (KIVOPLAY_TRACE) through libadplug's
// OPL3_Generate at the chip's own 49,716 Hz, one thread, each write at the
// chip sample its time falls in, for as long as an audio file of the
// player's runs.
//   opl_bare_core TRACE AUDIO_FILE

#include <sndfile.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peripherals/sound/opl_chip.h"
#include "peripherals/sound/sample_clock.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace {

// The player's chip rate, so the race is at the same one.
constexpr std::uint32_t kChipRateHz = peripherals::OplChip::kRateHz;

struct Write {
  std::int64_t at = 0;
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: opl_bare_core TRACE AUDIO_FILE\n");
    return 2;
  }
  std::ifstream trace(argv[1]);
  if (!trace) {
    std::fprintf(stderr, "opl_bare_core: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<Write> writes;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    pc::Cycles t = 0;
    std::string kind;
    unsigned reg = 0;
    unsigned value = 0;
    if (!(fields >> t >> kind) || kind != "fm") continue;
    fields >> std::hex >> reg >> value;
    writes.push_back({peripherals::SampleAt(t, kChipRateHz), static_cast<std::uint8_t>(reg),
                      static_cast<std::uint8_t>(value)});
  }
  SF_INFO info{};
  SNDFILE* audio = sf_open(argv[2], SFM_READ, &info);
  if (audio == nullptr) {
    std::fprintf(stderr, "opl_bare_core: cannot read %s\n", argv[2]);
    return 2;
  }
  sf_close(audio);
  const std::int64_t samples = info.frames * kChipRateHz / info.samplerate;

  opl3_chip chip;
  OPL3_Reset(&chip, kChipRateHz);
  std::size_t w = 0;
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < samples; ++i) {
    for (; w < writes.size() && writes[w].at <= i; ++w) {
      OPL3_WriteReg(&chip, writes[w].reg, writes[w].value);
    }
    Bit16s frame[2] = {0, 0};
    OPL3_Generate(&chip, frame);
    sum += frame[0];
  }
  // Printed, so that the samples are made.
  std::printf("%" PRId64 " chip samples, %zu writes, sum %" PRId64 "\n", samples, writes.size(),
              sum);
  return 0;
}
