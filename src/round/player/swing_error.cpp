#include "round/player/swing_error.h"

void ApplySwingError(uint32_t club, float* powerGuide, float* sideSpin, float* backSpin) {
  (void)club;
  (void)powerGuide;
  (void)sideSpin;
  (void)backSpin;
}
