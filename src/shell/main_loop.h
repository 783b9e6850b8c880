#pragma once
// The main loop: waits for keys between actions.

// Returns when the user has confirmed quitting.
void MainLoop();
void NextPage();
void PreviousPage();
