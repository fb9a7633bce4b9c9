#include "roundui/power_meter.h"

#include "round/player/clubs.h"
#include "round/player/player.h"

PowerMeter* gPowerMeter = nullptr;

float PowerMeter::GetBackSpin() const {
  if (!gCurPlayer || IsWood(gCurPlayer->club) || gCurPlayer->club >= CLUB_PUTTER) return 0.0f;
  return backSpin;
}

void PowerMeter::SetBackSpin(float value) {
  backSpin = value < minBackSpin ? minBackSpin : value > gMaxBackSpin ? gMaxBackSpin : value;
}

void PowerMeter::SetSideSpin(float value) {
  sideSpin = value < -gMaxSideSpin ? -gMaxSideSpin : value > gMaxSideSpin ? gMaxSideSpin : value;
}
