// The camera's projections between camera space, the screen and the depth
// window. Rounding is to the nearest integer, halves to even, done in
// integers so that every machine projects alike.
#include "course/view/camera.h"
#include "lib/sys/fixed.h"

Vec3 Camera::Perspective(const Camera* c, const Vec3& k) {
  return {k.x * c->focal / k.z, k.y * c->focal / k.z, k.z};
}

Vec3 Camera::Unperspective(const Camera* c, const Vec3& s) {
  // The focal is 0 until the first SetViewport; this avoids dividing by it and keeps the depth.
  if (c->focal == 0.0f) return {0.0f, 0.0f, s.z};
  return {s.x * s.z / c->focal, s.y * s.z / c->focal, s.z};
}

// Expects offsets already multiplied by focal and divided by depth, as Perspective returns them.
void Camera::CameraToScreen(const Camera* c, const Vec3& s, int32_t* x, int32_t* y) {
  // Written as a negation so that a NaN depth also lands here.
  if (!(s.z > 0.0f)) {
    *x = *y = -2000;
    return;
  }
  *x = fixround(static_cast<double>(c->screenCentreXf + s.x));
  *y = fixround(static_cast<double>(c->screenCentreYf - s.y));
}

void Camera::ProjectToScreen(const Camera* c, const Vec3& p, int32_t* x, int32_t* y) {
  const Vec3 k = WorldToCamera(c, p);
  if (!(k.z > 0.0f)) {
    *x = 400;
    *y = 2000;
    return;
  }
  *x = fixround(static_cast<double>(c->screenCentreXf + k.x * c->focal / k.z));
  *y = fixround(static_cast<double>(c->screenCentreYf - k.y * c->focal / k.z));
}

void Camera::ScreenToCentred(const Camera* c, int32_t x, int32_t y, float* cx, float* cy) {
  *cx = static_cast<float>(x) - c->screenCentreXf;
  *cy = c->screenCentreYf - static_cast<float>(y);
}

Vec3 Camera::PixelToCamera(const Camera* c, int32_t qx, int32_t qy, const uint16_t* depth, int32_t pitch) {
  const int32_t w = c->viewportWidth, h = c->viewportHeight;
  // The upper bound goes first so that an empty view ends at 0, not -1.
  if (qx > w - 1) qx = w - 1;
  if (qx < 0) qx = 0;
  if (qy > h - 1) qy = h - 1;
  if (qy < 0) qy = 0;
  Vec3 out{static_cast<float>(qx - c->screenCentreX), static_cast<float>(c->screenCentreY - qy), 0.0f};
  if (!depth || w <= 0 || h <= 0) return out;
  // The pitch is in bytes, so rows are stepped through a byte pointer; each code takes two bytes.
  const auto at = [&](int32_t row) {
    return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(depth) + row * pitch + qx * 2);
  };
  const int32_t d0 = at(qy);
  int32_t rA = qy - 1;
  while (rA >= 0 && at(rA) == d0) --rA;
  int32_t rB = qy + 1;
  while (rB < h && at(rB) == d0) ++rB;
  // A run reaching the bottom edge has no code below it to slope toward, so its depth stays flat.
  const int32_t dB = rB < h ? at(rB) : d0;
  // rA and rB are the rows just outside the run, at least 2 apart, so the divisor is never 0. The
  // step is truncated before multiplying: a difference smaller than rB - rA leaves the run flat.
  const int32_t d = d0 + ((dB - d0) / (rB - rA)) * (qy - rA);
  // The mask drops the top and lowest bits, so the product stays below 23 million and fits 32
  // bits; the largest depth is just under 350 yards.
  out.z = static_cast<float>((d & 0x7FFE) * 700) / 65536.0f;
  return out;
}
