// The highlights screen: the list of saved shots, with delete and replay.
// Only the least of it is here yet: opening it leaves the round the way
// every finished round is left (the main menu's LeaveRoundOrExit).
#pragma once
#include <cstdint>

// Deletes the current screen and opens the highlights screen.
void OpenHighlightsScreen(int32_t unused);
