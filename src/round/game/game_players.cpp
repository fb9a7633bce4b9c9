// What the game asks of its players between shots.
#include <cmath>

#include "round/game/game.h"
#include "round/player/player.h"
#include "round/player/roster.h"

int Game::FindNextToPlay(uint16_t* next) {
  *next = kRosterSlots;
  if (!roster) return 0;
  Vec3 pin;
  GetPinPosition(&pin);
  float farthest = -1.0f;
  for (int32_t i = 0; i < roster->count; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay() || (p->GetBallState()->flags & BALL_HOLED)) continue;
    const float d = Length(p->ballLiePoint - pin);
    if (d > farthest) farthest = d, *next = uint16_t(i);
  }
  return *next < kRosterSlots ? 1 : 0;
}
