#pragma once
// One reader for each of the program's rows of the setting table: the
// value parsed, checked, and refused with a line naming the variable.

#include "host/setting_table.h"

namespace host {

// The video comes first: the clock and audio defaults follow from it.
ReadSettingRow ReadVideo;
ReadSettingRow ReadClock;
ReadSettingRow ReadKeys;
ReadSettingRow ReadAudio;
ReadSettingRow ReadTrace;
ReadSettingRow ReadMidi;
ReadSettingRow ReadComPorts;
ReadSettingRow ReadLpt1;
ReadSettingRow ReadPaper;
ReadSettingRow ReadPinPitch;
ReadSettingRow ReadScale;
ReadSettingRow ReadDrives;
ReadSettingRow ReadMachine;
ReadSettingRow ReadCpu;
ReadSettingRow ReadDos;
ReadSettingRow ReadFarHeap;

}  // namespace host
