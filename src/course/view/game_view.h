// The view state of the round, one per game. Only the least of it is here
// yet: the wind direction, which the round shifts every turn and the shot
// reads; the views themselves come with the 3-D view's own work.
#pragma once
#include <cstdint>

#include "app/util/memory.h"

class GameView : public GameAllocated {
 public:
  // A 16-bit binary angle (65536 to a turn) held in 32 bits; the round's
  // drift may carry it past one turn.
  int32_t windDirection = 0;
};
