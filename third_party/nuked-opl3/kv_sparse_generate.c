/*
 * KivoPlay's addition to the Nuked OPL3 core: OPL3_Generate computing only
 * what sounds (kv_nukedopl.h). It includes the core itself to reach its
 * static functions. Distributed under the core's licence, the GNU Lesser
 * General Public License version 2.1 or later (COPYING).
 */
#include "kv_nukedopl.h"

#include "nukedopl.c"

enum
{
    /* Still slots are left out of the per-sample work altogether; the other two kinds go through
       KvStep. A sorting holds until the next register write. */
    kv_still = 0,   /* output, phase and feedback stay as they are */
    kv_resting = 1, /* envelope off, phase moving */
    kv_full = 2
};

/* Both tests are needed: a slot in release can stand at 0x1ff for a sample before
   OPL3_EnvelopeGenRelease turns it off. */
static int KvEnvelopeOff(const opl3_slot *slot)
{
    return slot->eg_gen == envelope_gen_num_off && slot->eg_rout == 0x1ff;
}

/* What envelope_sin[wf] gives at full attenuation, where the level is at
   least 0xff8 and the magnitude shifts out to nothing. */
static Bit16s KvRestingOut(Bit8u wf, Bit16u phase)
{
    phase &= 0x3ff;
    /* Only waveforms that flip the sign can give -1, because a magnitude of 0 with all bits
       inverted is -1. Waveform 4 does so in its second quarter, 0, 6 and 7 in their second half. */
    switch (wf)
    {
    case 0:
    case 6:
    case 7:
        return (phase & 0x200) ? -1 : 0;
    case 4:
        return ((phase & 0x300) == 0x100) ? -1 : 0;
    default:
        return 0;
    }
}

/* The value OPL3_SlotCalcFB would store next, worked out without changing the slot. */
static Bit16s KvFeedback(const opl3_slot *slot)
{
    if (slot->channel->fb == 0x00)
    {
        return 0;
    }
    return (Bit16s)((slot->prout + slot->out) >> (0x09 - slot->channel->fb));
}

/* Must be called in rising slot order, since it reads the kinds of lower slots from the array that
   is still being filled. */
static int KvClassify(opl3_chip *chip, int index, const Bit8u *kind)
{
    opl3_slot *slot = &chip->slot[index];
    opl3_slot *first = slot->channel->slots[0];
    Bit32u basefreq;
    int mod_still;

    if (!KvEnvelopeOff(slot))
    {
        return kv_full;
    }
    /* The same step as in OPL3_PhaseGenerate. It can be 0 for a low pitch: f_num 1 in block 0
       gives 1 >> 1 = 0. */
    basefreq = (slot->channel->f_num << slot->channel->block) >> 1;
    if (slot->reg_vib || ((basefreq * mt[slot->reg_mult]) >> 1) != 0)
    {
        return kv_resting;
    }
    /* The test first < slot also keeps kind[] from being read before it is set. */
    mod_still = slot->mod == &chip->zeromod || slot->mod == &slot->fbmod
             || (slot->mod == &first->out && first < slot && kind[first - chip->slot] == kv_still);
    /* The slot is still only if another step would change nothing: history, feedback and output
       must all have settled already. */
    if (mod_still && slot->prout == slot->out && slot->fbmod == KvFeedback(slot)
        && slot->out == KvRestingOut(slot->reg_wf,
                                     (Bit16u)((Bit16u)(slot->pg_phase >> 9) + *slot->mod)))
    {
        return kv_still;
    }
    return kv_resting;
}

/* An output taken from anywhere but zeromod or this channel's own still slots counts as moving. */
static int KvChannelStill(opl3_chip *chip, const opl3_channel *channel, const Bit8u *kind)
{
    Bit8u jj;
    for (jj = 0; jj < 4; jj++)
    {
        const Bit16s *out = channel->out[jj];
        if (out == &chip->zeromod)
        {
            continue;
        }
        if ((out == &channel->slots[0]->out && kind[channel->slots[0] - chip->slot] == kv_still)
            || (out == &channel->slots[1]->out && kind[channel->slots[1] - chip->slot] == kv_still))
        {
            continue;
        }
        return 0;
    }
    return 1;
}

static Bit16s KvChannelSum(const opl3_channel *channel)
{
    Bit16s accm = 0;
    Bit8u jj;
    for (jj = 0; jj < 4; jj++)
    {
        accm += *channel->out[jj];
    }
    return accm;
}

/* Keeps the core's order. Feedback needs the old output, and the new output needs the new phase. */
static void KvStep(opl3_slot *slot, Bit8u kind)
{
    OPL3_SlotCalcFB(slot);
    OPL3_PhaseGenerate(slot);
    if (kind == kv_full)
    {
        OPL3_EnvelopeCalc(slot);
        OPL3_SlotGenerate(slot);
    }
    else
    {
        slot->out = KvRestingOut(slot->reg_wf,
                                 (Bit16u)((Bit16u)(slot->pg_phase >> 9) + *slot->mod));
    }
}

void KvOPL3_GenerateSparse(opl3_chip *chip, Bit16s *left, Bit32u n)
{
    Bit8u kind[36];
    opl3_slot *live[36];
    Bit8u live_kind[36];
    /* Where the live slots from 15, 18 and 33 on begin. */
    int from15 = 0, from18 = 0, from33 = 0, count = 0;
    opl3_channel *moving[18];
    int moving_count = 0;
    Bit32s still_left = 0, still_right = 0;
    Bit32u i;
    int k, s, written;

    if (chip->newm || (chip->rhy & 0x20))
    {
        Bit16s frame[2];
        for (i = 0; i < n; i++)
        {
            OPL3_Generate(chip, frame);
            left[i] = frame[0];
        }
        return;
    }

    for (s = 0; s < 36; s++)
    {
        /* These are positions in live[], not slot numbers. With slots 0, 3, 16 and 20 live, from15
           is 2, from18 is 3 and from33 is 4. */
        if (s == 15) from15 = count;
        if (s == 18) from18 = count;
        if (s == 33) from33 = count;
        kind[s] = (Bit8u)KvClassify(chip, s, kind);
        if (kind[s] != kv_still)
        {
            live[count] = &chip->slot[s];
            live_kind[count] = kind[s];
            count++;
        }
    }
    for (k = 0; k < 18; k++)
    {
        opl3_channel *channel = &chip->channel[k];
        if (KvChannelStill(chip, channel, kind))
        {
            /* The sum of a still channel cannot change before the next write, so it is added once
               here and reused for each sample. */
            Bit16s accm = KvChannelSum(channel);
            still_left += (Bit16s)(accm & channel->cha);
            still_right += (Bit16s)(accm & channel->chb);
        }
        else
        {
            moving[moving_count++] = channel;
        }
    }

    for (i = 0; i < n; i++)
    {
        Bit32s mix;

        for (k = 0; k < from15; k++) KvStep(live[k], live_kind[k]);
        /* Mixed before slots 15 to 17 step, so their channels contribute the previous sample's
           output, as in OPL3_Generate. */
        mix = still_left;
        for (k = 0; k < moving_count; k++)
        {
            mix += (Bit16s)(KvChannelSum(moving[k]) & moving[k]->cha);
        }
        chip->mixbuff[0] = mix;
        for (k = from15; k < from18; k++) KvStep(live[k], live_kind[k]);
        left[i] = OPL3_ClipSample(chip->mixbuff[0]);
        for (k = from18; k < from33; k++) KvStep(live[k], live_kind[k]);
        mix = still_right;
        for (k = 0; k < moving_count; k++)
        {
            mix += (Bit16s)(KvChannelSum(moving[k]) & moving[k]->chb);
        }
        /* Not returned here, but the next OPL3_Generate call puts it out as its right sample. */
        chip->mixbuff[1] = mix;
        for (k = from33; k < count; k++) KvStep(live[k], live_kind[k]);

        OPL3_NoiseGenerate(chip);
        if ((chip->timer & 0x3f) == 0x3f)
        {
            chip->tremolopos = (chip->tremolopos + 1) % 210;
        }
        if (chip->tremolopos < 105)
        {
            chip->tremolo = chip->tremolopos >> chip->tremoloshift;
        }
        else
        {
            chip->tremolo = (210 - chip->tremolopos) >> chip->tremoloshift;
        }
        if ((chip->timer & 0x3ff) == 0x3ff)
        {
            chip->vibpos = (chip->vibpos + 1) & 7;
        }
        chip->timer++;
        written = 0;
        while (chip->writebuf[chip->writebuf_cur].time <= chip->writebuf_samplecnt)
        {
            if (!(chip->writebuf[chip->writebuf_cur].reg & 0x200))
            {
                break;
            }
            chip->writebuf[chip->writebuf_cur].reg &= 0x1ff;
            OPL3_WriteReg(chip, chip->writebuf[chip->writebuf_cur].reg,
                          chip->writebuf[chip->writebuf_cur].data);
            chip->writebuf_cur = (chip->writebuf_cur + 1) % OPL_WRITEBUF_SIZE;
            written = 1;
        }
        chip->writebuf_samplecnt++;
        if (written)
        {
            /* A buffered write may wake any operator: sort them again. */
            KvOPL3_GenerateSparse(chip, left + i + 1, n - i - 1);
            /* The nested call has produced the rest. It also tests the mode again, as the write
               may have turned on rhythm or OPL3 mode. */
            return;
        }
    }
}
