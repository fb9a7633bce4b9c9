#include "round/player/player.h"

#include "round/game/game.h"

Player* gCurPlayer = nullptr;

int Player::CaddieSelectsClub() const {
  if (shotCaddie == 0) return 0;
  return gGame && gGame->gameType == GAME_TYPE_SAVED_SHOT ? 0 : 1;
}
