#pragma once
// The program's entry, start-up and shutdown.

#include <cstdint>

extern std::int16_t BackgroundChoice;
extern std::int16_t ColorChoice;

int KivoPlayMain(int argc, char** argv);

std::int16_t SelectFont2();
std::int16_t SelectFont3();
std::int16_t SelectFont4();

void ProgramShutdown();
