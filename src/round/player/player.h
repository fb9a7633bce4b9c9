// The player in play. Only the least of it is here yet: its golfer record,
// what the game audio asks of it and the shot caddie's test; turns and
// shots come with round play.
#pragma once
#include <cstdint>

#include "round/player/golfer.h"

struct CrowdShot;

class Player : public Golfer {
 public:
  virtual ~Player() = default;
  // 0 calm, 1 light, 2 strong.
  int GetWindSetting() const { return wind; }
  // What the crowd reacts to after this player's shot; false while there is
  // no finished shot to react to.
  virtual bool GetCrowdShot(CrowdShot* shot) const {
    (void)shot;
    return false;
  }
  // 1 when the shot caddie chooses the club: the caddie is on and the game
  // is no saved-shot replay.
  int CaddieSelectsClub() const;
  // 1 when the ground under the ball lie point is Green or Fringe.
  int IsOnGreen() const;

  uint32_t shotType = 0;  // SHOT_TYPE_*, from the shot menu
};

// The player in play, null outside a round.
extern Player* gCurPlayer;
