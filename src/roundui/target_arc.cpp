#include "roundui/target_arc.h"

#include "round/physics/launch.h"
#include "round/player/player.h"
#include "roundui/overhead_map.h"

int32_t gPredictionResult = 4;
TargetArc* gTargetArc = nullptr;

TargetArc::TargetArc() : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, 0, 0, nullptr) {}

void TargetArc::Refresh(int32_t, int32_t) {
  shown = 1;
  if (gCurPlayer) DrawAimFromTo(gCurPlayer->ballLiePoint, gAimPoint, 0);
}
