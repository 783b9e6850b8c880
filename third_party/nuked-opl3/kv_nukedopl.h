/*
 * The Nuked OPL3 core of this directory under names of its own, so that it
 * links beside libadplug's copy (the tests compare the two), and the
 * sparse generator KivoPlay adds to it.
 *
 * This file is part of KivoPlay's copy of the core and is distributed under
 * the same licence, the GNU Lesser General Public License version 2.1 or
 * later (COPYING).
 */
#ifndef KV_NUKEDOPL_H
#define KV_NUKEDOPL_H

#define OPL3_Generate KvOPL3_Generate
#define OPL3_GenerateResampled KvOPL3_GenerateResampled
#define OPL3_Reset KvOPL3_Reset
#define OPL3_WriteReg KvOPL3_WriteReg
#define OPL3_WriteRegBuffered KvOPL3_WriteRegBuffered
#define OPL3_GenerateStream KvOPL3_GenerateStream
#define envelope_gen KvOPL3_envelope_gen

#ifdef __cplusplus
extern "C" {
#endif

#include "nukedopl.h"

/*
 * The left output of the next n samples, each the very value OPL3_Generate
 * would put in buf[0], computed only for the operators and channels that can
 * change it: an operator whose envelope is off sounds at full attenuation,
 * so its output is 0 or -1 by the sign of its phase alone, and one whose
 * phase does not move either keeps its output. The whole chip's state moves
 * on as OPL3_Generate moves it, apart from the envelope outputs and
 * increments of such operators, which the core recomputes before it reads
 * them. OPL3 mode and rhythm mode take OPL3_Generate itself.
 */
void KvOPL3_GenerateSparse(opl3_chip *chip, Bit16s *left, Bit32u n);

#ifdef __cplusplus
}
#endif

#endif
