// The picture-in-picture camera that follows a shot. Only the least of it
// is here yet: the current camera (none until the cameras come) and the two
// target slots through which the impact effects show in its view.
#pragma once
#include <cstdint>

#include "course/anim/animation.h"
#include "course/view/camera.h"

class ShotCamera : public Animation {
 public:
  struct Target {
    Animation* target;  // 0: the slot is free
    Vec3 point;
    int32_t kind;
  };
  // Kinds 3 and above are ignored; a full pair of slots takes nothing.
  void AddTarget(Animation* target, Vec3 point, int32_t kind);
  void ClearTargets();

  Camera camera{};
  uint8_t live = 0;
  Target targets[2] = {};
};

// The camera of the current shot, or null.
extern ShotCamera* gShotCamera;
