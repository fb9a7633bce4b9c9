#include "round/player/player.h"

#include "course/terrain/terrain.h"
#include "round/game/game.h"

Player* gCurPlayer = nullptr;

int Player::CaddieSelectsClub() const {
  if (shotCaddie == 0) return 0;
  return gGame && gGame->gameType == GAME_TYPE_SAVED_SHOT ? 0 : 1;
}

int Player::IsOnGreen() const {
  const uint8_t c = GetLieAt(ballLiePoint.x, ballLiePoint.y) & 0xF0;
  return c == (LIE_GREEN << 4) || c == (LIE_FRINGE << 4) ? 1 : 0;
}
