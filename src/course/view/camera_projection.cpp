#include "course/view/camera.h"

#include <cmath>

Vec3 Camera::Perspective(const Camera* c, const Vec3& k) {
  return {k.x * c->focal / k.z, k.y * c->focal / k.z, k.z};
}

Vec3 Camera::Unperspective(const Camera* c, const Vec3& s) {
  if (c->focal == 0.0f) return {0.0f, 0.0f, s.z};
  return {s.x * s.z / c->focal, s.y * s.z / c->focal, s.z};
}

void Camera::CameraToScreen(const Camera* c, const Vec3& s, int32_t* x, int32_t* y) {
  if (!(s.z > 0.0f)) {
    *x = *y = -2000;
    return;
  }
  *x = static_cast<int32_t>(std::lround(c->screenCentreXf + s.x));
  *y = static_cast<int32_t>(std::lround(c->screenCentreYf - s.y));
}
