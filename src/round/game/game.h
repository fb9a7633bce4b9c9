// The game object. Only the least of it is here yet: what the application's
// window procedure hands it (golf messages and timers) and what the
// activation asks of it; round play fills it in.
#pragma once
#include <cstdint>

constexpr uint32_t WM_GOLF_MESSAGE = 0x0700;

class Game {
 public:
  virtual ~Game() = default;
  // A golf-message state with its data, or WM_TIMER with the timer's id.
  virtual void GolfMessage(uint32_t state, intptr_t data) {
    (void)state;
    (void)data;
  }
  virtual int IsNetworkGame() { return 0; }
  // Set while a modal message box is up over a network round.
  int32_t dialogOpen = 0;
  // 1 while a modal dialog's loop runs.
  uint32_t modalDialogUp = 0;
};

// The current game, null while there is none.
extern Game* gGame;
