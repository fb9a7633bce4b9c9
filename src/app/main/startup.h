// The start-up loader and the shutdown of the game objects. Only the least
// of them is here yet: the random numbers are seeded; the pictures, the
// preferences, the audio, the saved game and the main menu come later.
#pragma once

// 0, or an error code (the process then ends).
int StartUpGame();
// The game objects' clean-up; runs at most once.
void ShutdownGame();
void ClearAppActive();
