#include "course/render/water.h"

bool IsWaterAnimationDue(uint32_t now) {
  (void)now;
  return false;
}

void UpdateWaterAnimation(uint32_t now) { (void)now; }
