// The swing meter of the in-round screen. Only the least of it is here yet:
// the spin settings that the clubs and the launch read.
#pragma once

constexpr float gMaxSideSpin = 50.0f;
constexpr float gMaxBackSpin = 50.0f;

class PowerMeter {
 public:
  // The back spin while the current player holds an iron or a wedge; 0 for
  // the woods (clubs 0, 1, 4, 7), the putter and when there is no player.
  float GetBackSpin() const;
  // Held between the meter's minimum and gMaxBackSpin.
  void SetBackSpin(float value);

  float backSpin = 0.0f;
  float minBackSpin = 0.0f;
};

// The in-round screen's meter; null while there is none.
extern PowerMeter* gPowerMeter;
