#pragma once
// The output device named in sounder.txt: started at start-up, shut down at exit.

// Reads sounder.txt into OutputDevice and starts that device.
void StartOutputDevice();
// Starts the device OutputDevice names, as start-up does once it has read
// sounder.txt.
void StartSelectedDevice();
// Shuts down the device selected now, and a MIDIATOR kit left open by an
// earlier choice.
void StopOutputDevice();
