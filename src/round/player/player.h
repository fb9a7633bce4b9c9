// The player in play. Only the least of it is here yet: what the game audio
// asks of the current player; the golfer record and its score card come
// with round play.
#pragma once
#include <cstdint>

struct CrowdShot;

class Player {
 public:
  virtual ~Player() = default;
  // 0 calm, 1 light, 2 strong.
  int GetWindSetting() const { return windSetting; }
  // What the crowd reacts to after this player's shot; false while there is
  // no finished shot to react to.
  virtual bool GetCrowdShot(CrowdShot* shot) const {
    (void)shot;
    return false;
  }

  uint8_t windSetting = 0;
};

// The player in play, null outside a round.
extern Player* gCurPlayer;
