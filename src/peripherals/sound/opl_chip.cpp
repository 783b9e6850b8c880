#include "peripherals/sound/opl_chip.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace peripherals {
namespace {

constexpr float kShortScale = 1.0f / 32768.0f;
constexpr int kSlots = 36;
constexpr int kFirstMixSlots = 15;
// The core's envelope stage numbers and its quietest envelope level.
constexpr Bit8u kEnvelopeOff = 0;
constexpr Bit16s kFullAttenuation = 0x1FF;

// What a channel adds to the output.
Bit32s ChannelSum(const opl3_channel& channel) {
  Bit16s accm = 0;
  for (const Bit16s* part : channel.out) accm = static_cast<Bit16s>(accm + *part);
  return static_cast<Bit16s>(accm & channel.cha);
}

}  // namespace

OplChip::OplChip() : chip_(std::make_unique<_opl3_chip>()) { OPL3_Reset(chip_.get(), kRateHz); }

OplChip::~OplChip() = default;

void OplChip::write(std::uint8_t reg, std::uint8_t value) {
  OPL3_WriteReg(chip_.get(), reg, value);
  steps_known_ = false;
}

void OplChip::generate(float* out, std::size_t n) {
  Bit16s frame[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 == n) {
      for (int s = 0; s < kSlots; ++s) phase_steps_[s] = chip_->slot[s].pg_phase;
    }
    OPL3_Generate(chip_.get(), frame);
    out[i] = static_cast<float>(frame[0]) * kShortScale;
  }
  if (n == 0) return;
  for (int s = 0; s < kSlots; ++s) phase_steps_[s] = chip_->slot[s].pg_phase - phase_steps_[s];
  steps_known_ = true;
}

bool OplChip::silent() const {
  const opl3_chip& c = *chip_;
  if (!steps_known_ || c.newm != 0 || (c.rhy & 0x20) != 0) return false;
  for (int s = 0; s < kSlots; ++s) {
    const opl3_slot& slot = c.slot[s];
    if (slot.key != 0 || slot.eg_gen != kEnvelopeOff || slot.eg_rout != kFullAttenuation ||
        slot.eg_out < kFullAttenuation || slot.reg_vib != 0 || slot.reg_wf != 0 ||
        slot.trem == &c.tremolo || slot.channel->fb != 0) {
      return false;
    }
  }
  return true;
}

void OplChip::rest(float* out, std::size_t n) {
  opl3_chip& c = *chip_;
  // Only the channels with an operator whose phase moves can change; the
  // others add the same to every sample.
  int moving[18] = {};
  int moving_count = 0;
  Bit32s still_sum = 0;
  for (int i = 0; i < 18; ++i) {
    const opl3_channel& channel = c.channel[i];
    const bool moves = phase_steps_[channel.slots[0] - c.slot] != 0 ||
                       phase_steps_[channel.slots[1] - c.slot] != 0;
    if (moves) {
      moving[moving_count++] = i;
    } else {
      still_sum += ChannelSum(channel);
    }
  }
  for (opl3_slot& slot : c.slot) {
    slot.fbmod = 0;
    slot.prout = slot.out;
  }
  for (std::size_t i = 0; i < n; ++i) rest_one(out + i, moving, moving_count, still_sum);
}

// One sample as the core makes it, for a chip that silent() found silent.
void OplChip::rest_one(float* out, const int* moving, int moving_count, Bit32s still_sum) {
  opl3_chip& c = *chip_;
  const auto step = [&](bool first_mix) {
    for (int k = 0; k < moving_count; ++k) {
      for (opl3_slot* slot : c.channel[moving[k]].slots) {
        if ((slot - c.slot < kFirstMixSlots) != first_mix) continue;
        slot->prout = slot->out;
        slot->pg_phase += phase_steps_[slot - c.slot];
        const auto phase =
            static_cast<Bit16u>((slot->pg_phase >> 9) + static_cast<Bit16u>(*slot->mod));
        slot->out = (phase & 0x200) != 0 ? -1 : 0;
      }
    }
  };
  const auto mix = [&] {
    Bit32s sum = still_sum;
    for (int k = 0; k < moving_count; ++k) sum += ChannelSum(c.channel[moving[k]]);
    return sum;
  };
  // The core mixes its first output before it moves the last three carriers
  // of the first bank on, as it does here.
  step(true);
  const Bit32s left = mix();
  step(false);
  c.mixbuff[0] = left;
  c.mixbuff[1] = mix();
  if ((c.timer & 0x3f) == 0x3f) c.tremolopos = static_cast<Bit8u>((c.tremolopos + 1) % 210);
  c.tremolo = static_cast<Bit8u>((c.tremolopos < 105 ? c.tremolopos : 210 - c.tremolopos) >>
                                 c.tremoloshift);
  if ((c.timer & 0x3ff) == 0x3ff) c.vibpos = static_cast<Bit8u>((c.vibpos + 1) & 7);
  ++c.timer;
  if ((c.noise & 1) != 0) c.noise ^= 0x800302;
  c.noise >>= 1;
  ++c.writebuf_samplecnt;
  const Bit32s clipped = left > 32767 ? 32767 : (left < -32768 ? -32768 : left);
  *out = static_cast<float>(clipped) * kShortScale;
}

}  // namespace peripherals
