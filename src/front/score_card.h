// The score-card dialog of a round. Only the least of it is here yet: it
// returns at once, and the round goes on as after a closed card.
#pragma once
#include <cstdint>

// afterHole 1 after a hole while play goes on, 0 at the end of the game.
void OpenScoreCardDialog(int32_t afterHole);
