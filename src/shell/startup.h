#pragma once
// The program's entry, start-up and shutdown.

#include <cstdint>

extern std::int16_t BackgroundChoice;
extern std::int16_t ColorChoice;
extern std::int16_t SavedVideoMode;
extern std::int16_t SavedTextColor;
extern std::int32_t SavedBackgroundColor;
extern std::int16_t SavedDrive;
extern char SavedDirectory[79];
// The program's drive and directory as start-up found them ("C:\DIR", "C:"
// for a root), where CONFIGURE stores the device.
extern char ProgramDirectoryPath[80];

// Runs the whole program; the exit code of a normal end.
int KivoPlayMain(int argc, char** argv);
// The start-up steps from the colour settings to the saved video mode,
// after the machine checks and the move to the program's directory.
void StartTimerAndSettings();
// Where start-up takes the output device from: sounder.txt, or OutputDevice
// as the caller set it (the kv1 tool, which plays on the device asked for).
enum class DeviceChoice { kSounderFile, kAsSelected };
// The start-up steps from the graphics mode to the second pause: the title,
// the output device, the glyph cache. 1 when the glyph images cannot be
// built (the caller ends the program), else 0.
std::int16_t StartScreensAndDevice(DeviceChoice device = DeviceChoice::kSounderFile);

std::int16_t SelectFont2();
std::int16_t SelectFont3();
std::int16_t SelectFont4();
void LoadTextFonts();
// The background and drawing colours of BackgroundChoice and ColorChoice.
void SetColours();
void StartupPause();
void WriteClosingBanner();

// Ends the process with an exit code, once the system timer is back.
[[noreturn]] void EndProgram(int code);
