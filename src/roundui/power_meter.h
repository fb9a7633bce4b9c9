// The swing meter of the in-round screen. Only the least of it is here yet:
// the settings and swing results that the clubs and the launch read, and the
// power guide the launch shows.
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

  // The power a planned shot calls for, shown as the meter's guide.
  void SetPowerGuide(float p) { powerGuide = p; }
  // Held within -gMaxSideSpin .. gMaxSideSpin.
  void SetSideSpin(float value);

  float backSpin = 0.0f;
  float minBackSpin = 0.0f;
  float sideSpin = 0.0f;  // the side-spin setting
  float powerGuide = 0.0f;
  // What the last swing gave: its power (fraction of full), side spin,
  // error, and the factors it puts on power and loft.
  float swingPower = 0.0f;
  float swingSideSpin = 0.0f;
  float swingError = 0.0f;
  float powerFactor = 1.0f;
  float loftFactor = 1.0f;
};

// The in-round screen's meter; null while there is none.
extern PowerMeter* gPowerMeter;
