// What the game asks of its players between shots.
#include "round/game/game.h"

#include <cstring>

#include "front/player_name.h"
#include "round/files/golfer_file.h"
#include "round/physics/ball_state.h"
#include "round/physics/surface.h"
#include "round/player/player.h"
#include "round/player/roster.h"

int Game::FindNextToPlay(uint16_t* next) {
  *next = kRosterSlots;
  if (!roster) return 0;
  // A ball on the green waits until every ball in play is on it.
  const int allOnGreen = roster->AllOnGreen();
  if (allOnGreen) ClearShotSpots();
  return FarthestToPlay(next, allOnGreen);
}

int Game::FarthestToPlay(uint16_t* next, int allOnGreen) {
  *next = kRosterSlots;
  if (!roster) return 0;
  Vec3 pin;
  GetPinPosition(&pin);
  float farthest = 0.0f;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    const BallState* b = p->GetBallState();
    if (b->flags & BALL_HOLED) continue;
    if (b->GetLie() == LIE_GREEN && !allOnGreen) continue;
    // Strictly farther takes it over, so the earlier slot plays first at
    // equal distances; a ball at the pin is never chosen.
    const float d = Length(b->position - pin);
    if (d > farthest) farthest = d, *next = uint16_t(i);
  }
  return *next < kRosterSlots ? 1 : 0;
}

int Game::ReloadHumanGolfers() {
  if (!roster) return 1;
  int ok = 1;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE) || (p->flags & GOLFER_COMPUTER)) continue;
    // The other machines' golfers of a network game have no file here.
    if (IsNetworkGame() && i != localPlayer) continue;
    char name[sizeof p->name + 1] = {};
    std::memcpy(name, p->name, sizeof p->name);
    const bool pathLike = std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..");
    if (pathLike || !IsValidPlayerName(name) || ReloadGolferFile(p, name) != ERR_NONE) ok = 0;
  }
  return ok;
}
