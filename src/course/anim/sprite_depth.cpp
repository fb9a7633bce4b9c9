#include "course/anim/sprite_depth.h"

#include "course/view/camera.h"

uint16_t SpriteDepth(const Camera* camera, Vec3 point, int secondView) {
  const uint16_t marker = secondView ? 0 : kMainViewDepthBit;
  const float depth = Camera::WorldToCamera(camera, point).z;
  if (!(depth > 0.0f)) return marker;
  if (depth >= kFarSpriteDepth) return uint16_t(marker | 0x7FFE);
  const int32_t fixed = int32_t(depth * 65536.0f);
  return uint16_t(marker | ((fixed / 700) & 0x7FFE));
}
