#pragma once
// The title screen drawn once at start-up.

void DrawTitleScreen();
