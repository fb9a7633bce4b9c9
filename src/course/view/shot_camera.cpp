#include "course/view/shot_camera.h"

ShotCamera* gShotCamera = nullptr;

void ShotCamera::AddTarget(Animation* target, Vec3 point, int32_t kind) {
  if (kind >= 3) return;
  for (Target& t : targets) {
    if (t.target) continue;
    t = Target{target, point, kind};
    return;
  }
}

void ShotCamera::ClearTargets() {
  for (Target& t : targets) t = Target{};
}
