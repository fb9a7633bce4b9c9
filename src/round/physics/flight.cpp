#include "round/physics/flight.h"

float GetLiftCoefficient(const BallState& ball, float spinRate) {
  (void)ball;
  if (spinRate < 0.0f) return 0.0f;
  if (spinRate < 16.67f) return 0.0033f * spinRate;
  return 1.1f * (0.05f + 0.00086f * (spinRate - 16.67f));
}
