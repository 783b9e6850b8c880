#pragma once
// The HELP and ABOUT panels and the quit question.

#include <cstdint>

// A page of instructions until Escape (or an extended key whose second code
// is 27).
void HelpPanel();
// The product title and its makers until any key; only the first code of an
// extended key is read.
void AboutPanel();
// "Do you REALLY want to quit now?": 27 for 'Y', 'y' or Enter, 0 otherwise.
std::int16_t ConfirmQuit();

// The frame HELP and ABOUT share.
void DrawInfoPanelFrame();
// Design-space text placement: ScaledMoveTo, then GfxOutText.
void PanelText(int x, int y, const char* text);
