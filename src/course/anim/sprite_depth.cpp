/*
 * Turns a camera-space distance into the 16-bit depth sprites are tested with.
 */
#include "course/anim/sprite_depth.h"

#include <cmath>

#include "course/view/camera.h"

uint16_t SpriteDepth(float z, int secondView) {
  const uint16_t marker = secondView ? 0 : kMainViewDepthBit;
  // Negated so that NaN ends here too.
  if (!(z > 0.0f)) return marker;
  if (z >= kFarSpriteDepth) return uint16_t(marker | 0x7FFE);
  // At 10 yards, 655360 / 700 is 936 (0x3A8), giving 0x83A8 in the main view.
  const int32_t fixed = int32_t(std::floor(double(z) * 65536.0));
  return uint16_t(marker | ((fixed / 700) & 0x7FFE));
}

uint16_t SpriteDepth(const Camera* camera, Vec3 point, int secondView) {
  return SpriteDepth(Camera::WorldToCamera(camera, point).z, secondView);
}
