// The camera's frame: heading, eye, placement and viewport.
#include "app/util/rand_table.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "lib/sys/fixed.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"

namespace {

// The eye stands this much above the focus.
constexpr float kEyeRise = 2.453f;
// Both wide values are half the normal ones, so focal / eyeDistance is the same in either view
// (2125 / 20.7 = 1062.5 / 10.35) and the focus keeps its scale on the screen; nearer and farther
// things change size.
constexpr float kNormalFocal = 2125.0f, kWideFocal = 1062.5f;
constexpr float kNormalBase = 6.9f, kWideBase = 3.45f;

// The state every camera starts in: heading 0, the wide distances, an
// 800 x 600 viewport centred; no focal until the first SetViewport.
Camera StartingCamera() {
  Camera c{};
  c.baseDistance = kWideBase;
  c.eyeDistance = 3.0f * kWideBase;
  c.viewportWidth = 800;
  c.viewportHeight = 600;
  // Reads the width and height just set, giving the centre (400, 242).
  Camera::CentreViewport(&c);
  Camera::SetHeading(&c, 0);
  return c;
}

// Folds the eye into the two sums WorldToCamera adds. They go stale when the eye or heading
// changes, so whatever moves the eye must end here; SetHeading alone doesn't.
void ViewTerms(Camera* c) {
  c->viewOffsetX = c->eye[0] * c->cosHeading - c->eye[1] * c->sinHeading;
  c->viewOffsetZ = c->eye[0] * c->sinHeading + c->eye[1] * c->cosHeading;
}

// CameraToScreen and ProjectToScreen read the float copies, PixelToCamera the integers, so every
// change of the centre must pass through here.
void CentreCopies(Camera* c) {
  c->screenCentreXf = static_cast<float>(c->screenCentreX);
  c->screenCentreYf = static_cast<float>(c->screenCentreY);
}

// The current golfer's ball lies on the green itself (not the fringe).
bool BallOnGreenProper() {
  if (!gCurPlayer) return false;
  // The lie's kind sits in its high four bits; the low four are masked off before comparing.
  return (GetLieAt(gCurPlayer->ballLiePoint.x, gCurPlayer->ballLiePoint.y) & 0xF0) == (LIE_GREEN << 4);
}

}  // namespace

Camera gMainCamera = StartingCamera();
Camera gSecondCamera = StartingCamera();
Camera gThirdCamera = StartingCamera();
Camera gArcCamera = StartingCamera();
Camera* gViewCamera = &gMainCamera;
Camera* gInsetCamera = &gSecondCamera;

void Camera::SetHeading(Camera* c, int32_t angle) {
  // The remainder keeps the sign of the angle, so negatives need one more turn added: -131075
  // gives -3, then 65533.
  angle %= 65536;
  if (angle < 0) angle += 65536;
  c->heading = angle;
  fixsincos(angle, &c->sinFixed, &c->cosFixed);
  c->sinHeading = static_cast<float>(c->sinFixed) / 65536.0f;
  c->cosHeading = static_cast<float>(c->cosFixed) / 65536.0f;
}

// Ignores sideOffset and heightOffset: after PlaceBehind this puts the eye back straight behind
// the focus but leaves the shifted horizon row as it is.
void Camera::Update(Camera* c) {
  c->eye[0] = c->focus.x + c->eyeDistance * c->sinHeading;
  c->eye[1] = c->focus.y + c->eyeDistance * c->cosHeading;
  c->eyeHeight = c->focus.z + kEyeRise;
  ViewTerms(c);
}

void Camera::SetHeadingAndUpdate(Camera* c, int32_t angle) {
  SetHeading(c, angle);
  Update(c);
}

// Works on a copy, so the view itself is untouched. The distances must be set before
// SetHeadingAndUpdate, which derives the eye from them; focal, viewport and centre row stay those
// of the view.
Camera Camera::ShotFrame(const Camera& view) {
  Camera c = view;
  c.sideOffset = 0.0f;
  c.heightOffset = 0.0f;
  c.baseDistance = kNormalBase;
  c.eyeDistance = 3.0f * kNormalBase;
  c.baseDistanceFixed = fixfromdouble(c.baseDistance);
  c.eyeDistanceFixed = fixfromdouble(c.eyeDistance);
  SetHeadingAndUpdate(&c, view.heading);
  return c;
}

// The sum may leave the range, since SetHeading wraps it: 65000 + 1000 becomes 464.
void Camera::Turn(Camera* c, int32_t delta) { SetHeadingAndUpdate(c, c->heading + delta); }

void Camera::Dolly(Camera* c, float distance) {
  c->focus.x -= distance * c->sinHeading;
  c->focus.y -= distance * c->cosHeading;
  Update(c);
}

// Turns the camera about its focus, so the eye swings round behind it.
void Camera::FacePoint(Camera* c, const Vec3& point, int exact) {
  int32_t h = GetHeadingTo(&c->focus, &point);
  if (!exact && BallOnGreenProper()) {
    // In a network game the turn is a fixed 768 units, about 4.2 degrees. Elsewhere the low two
    // bits of the heading choose 2 to 5 steps of 256; a heading ending in binary 11 turns by 1280,
    // about 7 degrees.
    if (CurrentGameIsNetwork()) h -= 0x300;
    else h -= ((h & 3) + 2) * 256;
  }
  SetHeadingAndUpdate(c, h);
}

// A focus facing the centre stands at (sin h, cos h) from it, so its bearing a falls as the
// heading rises; subtracting delta from a therefore raises the heading by delta.
void Camera::OrbitAround(Camera* c, const Vec3& centre, int32_t delta) {
  const float dx = c->focus.x - centre.x, dy = c->focus.y - centre.y, dz = c->focus.z - centre.z;
  const int32_t a = AngleOfVector(dy, dx);
  // With 3 yards across and 4 in height the new radius is 5, so repeated calls widen the circle
  // while the heights differ.
  const float r = Length(Vec3{dx, dy, dz});
  int32_t s = 0, co = 0;
  fixsincos(a - delta, &s, &co);
  c->focus.x = centre.x + r * (static_cast<float>(co) / 65536.0f);
  c->focus.y = centre.y + r * (static_cast<float>(s) / 65536.0f);
  // Sampled only after x and y have moved, so the height belongs to the new spot.
  c->focus.z = GetTerrainHeight(c->focus.x, c->focus.y);
  SetHeadingAndUpdate(c, GetHeadingTo(&c->focus, &centre));
}

// Runs Update backwards: the eye is given and the focus is laid eyeDistance ahead of it, so
// heading and eye distance must be set first. A later Update would recompute the eye's height from
// focus.z.
void Camera::SetEyePoint(Camera* c, const Vec3& p) {
  c->eye[0] = p.x;
  c->eye[1] = p.y;
  c->focus.x = p.x - c->eyeDistance * c->sinHeading;
  c->focus.y = p.y - c->eyeDistance * c->cosHeading;
  const float ground = static_cast<float>(GetAverageHeight(c->focus.x, c->focus.y)) / 65536.0f;
  // The focus takes the higher of the ground and the eye's own height.
  c->focus.z = ground < p.z ? p.z : ground;
  c->eyeHeight = p.z;
  ViewTerms(c);
}

void Camera::SetPlacement(Camera* c, float side, float height) {
  // Both must be the marker; one alone is stored as an ordinary value.
  if (side == kPlacementNotSet && height == kPlacementNotSet) {
    const uint8_t t1 = gRandTable[gRandIndex];
    // The casts wrap the index within 256 entries: starting at 254, this draw uses 254 and 255 and
    // the next starts at 0.
    const uint8_t t2 = gRandTable[static_cast<uint8_t>(gRandIndex + 1)];
    gRandIndex = static_cast<uint8_t>(gRandIndex + 2);
    // Byte 0 gives -1.5 and 255 gives 1.5; the height below runs from -7 to 0 in the same way.
    c->sideOffset = -1.5f + static_cast<float>(t1) * 3.0f / 255.0f;
    c->heightOffset = -7.0f + static_cast<float>(t2) * 7.0f / 255.0f;
    return;
  }
  c->sideOffset = side;
  c->heightOffset = height;
}

void Camera::PlaceBehind(Camera* c) {
  const float normal = static_cast<float>(c->viewportWidth) * kNormalFocal / 800.0f;
  // The normal focal pulls back twice as far: height -7 gives k = -14, and an eye distance of 20.7
  // becomes 34.7. The exact comparison works because SetViewport scales the focal by the same
  // expression.
  const float k = c->focal == normal ? c->heightOffset * 2.0f : c->heightOffset;
  const float back = c->eyeDistance - k;
  c->eye[0] = c->focus.x + back * c->sinHeading - c->sideOffset * c->cosHeading;
  c->eye[1] = c->focus.y + back * c->cosHeading + c->sideOffset * c->sinHeading;
  c->eyeHeight = c->focus.z + kEyeRise - 0.4f * c->heightOffset;
  // For height -7 in a 600-row view this is -134.4, cut to -134, so row 242 becomes 108. A second
  // call subtracts another 134.
  c->screenCentreY += static_cast<int32_t>(0.032f * static_cast<float>(c->viewportHeight) * c->heightOffset);
  CentreCopies(c);
  ViewTerms(c);
}

void Camera::CentreViewport(Camera* c) {
  c->screenCentreX = c->viewportWidth / 2;
  // Truncated, not rounded: 600 rows give 242, and 165 rows give 66 from 66.55.
  c->screenCentreY = static_cast<int32_t>(static_cast<float>(c->viewportHeight) * 0.40333334f);
  CentreCopies(c);
}

// Discards any horizon shift from PlaceBehind and changes the eye distance without moving the eye;
// Update or PlaceBehind must follow to put the eye there.
void Camera::SetViewport(Camera* c, const Rect& rect, int scaled, int mode) {
  c->viewportWidth = rect.right - rect.left;
  c->viewportHeight = rect.bottom - rect.top;
  CentreViewport(c);
  bool wide = mode == 2;
  if (mode == 0)
    wide = (CurrentWideCamera()) || (gCurPlayer && gCurPlayer->IsOnGreen());
  float focal = wide ? kWideFocal : kNormalFocal;
  c->baseDistance = wide ? kWideBase : kNormalBase;
  // A window 220 pixels wide gets 220 * 2125 / 800 = 584.375, so it shows the same width of ground
  // as the full view.
  if (scaled) focal = static_cast<float>(c->viewportWidth) * focal / 800.0f;
  SetFocal(c, focal, fixfromdouble(focal));
  c->eyeDistance = 3.0f * c->baseDistance;
  c->baseDistanceFixed = fixfromdouble(c->baseDistance);
  c->eyeDistanceFixed = fixfromdouble(c->eyeDistance);
  c->spriteMinSize = 1;
}

void Camera::SetFocal(Camera* c, float focal, int32_t focalFixed) {
  c->focal = focal;
  c->focalFixed = focalFixed;
  // A nonzero first entry switches all three distances to the hole's own.
  if (gHoleCameraOverride[0] != 0) {
    for (int k = 0; k < 3; ++k) c->lodDistance[k] = gHoleCameraOverride[k];
  } else {
    // The depth at which one yard spans 24 pixels: 2125 / 24 is about 88.5 yards, making the next
    // two about 177 and 354.
    c->lodDistance[0] = fixdiv(focalFixed, 24 << 16);
    c->lodDistance[1] = 2 * c->lodDistance[0];
    c->lodDistance[2] = 4 * c->lodDistance[0];
  }
  c->lodDistance[3] = c->lodDistance[0];
}

// Projects the point on the right and view axes, with the eye's share already in viewOffsetX and
// viewOffsetZ. The camera is level, so height needs only a subtraction.
Vec3 Camera::WorldToCamera(const Camera* c, const Vec3& p) {
  return {p.y * c->sinHeading - p.x * c->cosHeading + c->viewOffsetX, p.z - c->eyeHeight,
          -p.x * c->sinHeading - p.y * c->cosHeading + c->viewOffsetZ};
}

Vec3 Camera::CameraToWorld(const Camera* c, const Vec3& k) {
  return {c->eye[0] - k.x * c->cosHeading - k.z * c->sinHeading,
          c->eye[1] + k.x * c->sinHeading - k.z * c->cosHeading, k.y + c->eyeHeight};
}
