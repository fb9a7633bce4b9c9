// The swing of a shot as the launch reads it: the settings the golfer chose
// before the swing (power guide, side and back spin) and what the swing
// made of them (power, side spin, accuracy error, mishit scales). The power
// meter fills one from its dial, the computer opponents and the shot
// caddie from their plan, the aiming aids from the meter's settings; the
// launch reads nothing else of the interface.
#pragma once
#include "round/physics/vector.h"

// The limits of the spin settings.
constexpr float gMaxSideSpin = 50.0f;
constexpr float gMaxBackSpin = 50.0f;

struct Swing {
  // Settings. A planned launch reads the side and back spin; a guided one
  // the guide, and a planned launch leaves in powerGuide the guide it asks
  // of the meter.
  float powerGuide = 1.0f;  // share of full power the guide marks, 0 to 1.1
  float sideSpin = 0.0f;    // -50 to 50
  float backSpin = 0.0f;    // 0 to 50, as set; the launch gives woods and the putter none

  // The struck swing's results; a swing that never ran gives full power
  // and no error.
  float powerFactor = 1.0f;
  float sideSpinResult = 0.0f;
  float accuracyError = 0.0f;
  float mishitPowerScale = 1.0f;
  float mishitLoftScale = 1.0f;

  // The round's wind where the shot is played (yards a second, z 0); the
  // launch gives it to the ball of every club but the putter, so that a
  // trial, a prediction and the struck shot fly through the same air.
  Vec3 wind{};
};

// The settings held in their ranges (a NaN becomes 0), as the meter and the
// planner store them.
inline float ClampSideSpin(float value) {
  const float v = value < -gMaxSideSpin ? -gMaxSideSpin : value > gMaxSideSpin ? gMaxSideSpin : value;
  return v == v ? v : 0.0f;
}
inline float ClampBackSpin(float value) {
  const float v = value < 0.0f ? 0.0f : value > gMaxBackSpin ? gMaxBackSpin : value;
  return v == v ? v : 0.0f;
}
