/*
 * Forwards questions about the game in play to gGame, looking it up afresh on each call and
 * keeping nothing between calls. The header and dialog pointers lead into the game object itself,
 * so they must not be held across a change of game.
 */
#include "round/game/game_queries.h"

#include "round/game/game.h"

GameHeader* CurrentGameHeader() { return gGame ? &gGame->header : nullptr; }
Roster* CurrentRoster() { return gGame ? gGame->roster : nullptr; }
GameView* CurrentGameView() { return gGame ? gGame->view : nullptr; }
int CurrentGameIsNetwork() { return gGame && gGame->IsNetworkGame() ? 1 : 0; }
int CurrentGameIsLocalTurn() { return gGame && gGame->IsLocalTurn() ? 1 : 0; }
int32_t CurrentRoundRunning() { return gGame ? gGame->roundRunning : 0; }

// The result tells a missing game from a pin that really lies at the origin.
int CurrentPinPosition(Vec3* out) {
  if (!gGame) return 0;
  gGame->GetPinPosition(out);
  return 1;
}

int32_t CurrentPlayoff() { return gGame ? gGame->playoff : 0; }
uint16_t CurrentSkinsAtStake() { return gGame ? gGame->skinsAtStake : 0; }
int32_t CurrentHoleRestarted() { return gGame ? gGame->holeRestarted : 0; }
// Slot 0 is also a real roster slot, so a 0 here does not show that there is no game.
uint16_t CurrentLocalPlayer() { return gGame ? gGame->localPlayer : 0; }
int CurrentShootoutPlayoff() { return gGame && gGame->IsShootoutPlayoff() ? 1 : 0; }
int32_t* CurrentDialogOpen() { return gGame ? &gGame->dialogOpen : nullptr; }

void RefreshCurrentHoleDisplay() {
  if (gGame) gGame->RefreshHoleDisplay();
}

uint16_t CurrentGameType() { return gGame ? gGame->gameType : uint16_t(GAME_TYPE_STROKE); }

// These go through the options golfer, so 0 can also mean a game without one.
uint32_t CurrentMainView() { return gGame ? gGame->GetMainView() : 0; }
uint32_t CurrentPip1Camera() { return gGame ? gGame->GetPip1Camera() : 0; }
uint32_t CurrentPip2Mode() { return gGame ? gGame->GetPip2Mode() : 0; }
uint32_t CurrentTargetPip() { return gGame ? gGame->GetTargetPip() : 0; }
uint32_t CurrentGreenGrid() { return gGame ? gGame->GetGreenGrid() : 0; }
int CurrentOverheadMap() { return gGame ? gGame->GetOverheadMap() : 0; }
int CurrentWideCamera() { return gGame ? gGame->GetWideCamera() : 0; }
int CurrentFairwayGrid() { return gGame ? gGame->GetFairwayGrid() : 0; }
