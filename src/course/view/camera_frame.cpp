#include "course/view/camera.h"

#include "lib/sys/fixed.h"

namespace {

// The eye stands this much above the focus.
constexpr float kEyeRise = 2.453f;

// The state every camera starts in: heading 0, the wide distances, an
// 800 x 600 viewport centred.
Camera StartingCamera() {
  Camera c{};
  c.baseDistance = 3.45f;
  c.eyeDistance = 3.0f * 3.45f;
  c.viewportWidth = 800;
  c.viewportHeight = 600;
  c.screenCentreX = 400;
  c.screenCentreY = 242;
  c.screenCentreXf = 400.0f;
  c.screenCentreYf = 242.0f;
  Camera::SetHeadingAndUpdate(&c, 0);
  return c;
}

}  // namespace

Camera gMainCamera = StartingCamera();

void Camera::SetHeading(Camera* c, int32_t angle) {
  while (angle < 0) angle += 65536;
  while (angle > 65535) angle -= 65536;
  c->heading = angle;
  fixsincos(angle, &c->sinFixed, &c->cosFixed);
  c->sinHeading = static_cast<float>(c->sinFixed) / 65536.0f;
  c->cosHeading = static_cast<float>(c->cosFixed) / 65536.0f;
}

void Camera::Update(Camera* c) {
  c->eye[0] = c->focus.x + c->eyeDistance * c->sinHeading;
  c->eye[1] = c->focus.y + c->eyeDistance * c->cosHeading;
  c->eyeHeight = c->focus.z + kEyeRise;
  c->viewOffsetX = c->eye[0] * c->cosHeading - c->eye[1] * c->sinHeading;
  c->viewOffsetZ = c->eye[0] * c->sinHeading + c->eye[1] * c->cosHeading;
}

void Camera::SetHeadingAndUpdate(Camera* c, int32_t angle) {
  SetHeading(c, angle);
  Update(c);
}

Vec3 Camera::WorldToCamera(const Camera* c, const Vec3& p) {
  return {p.y * c->sinHeading - p.x * c->cosHeading + c->viewOffsetX, p.z - c->eyeHeight,
          -p.x * c->sinHeading - p.y * c->cosHeading + c->viewOffsetZ};
}

Vec3 Camera::CameraToWorld(const Camera* c, const Vec3& k) {
  return {c->eye[0] - k.x * c->cosHeading - k.z * c->sinHeading,
          c->eye[1] + k.x * c->sinHeading - k.z * c->cosHeading, k.y + c->eyeHeight};
}
