// The view camera: a broadcast camera that frames a ground point (the
// focus) from a fixed distance behind it and a fixed height above it,
// always looking level. Looking up or down moves the screen centre (the
// horizon row), never tilts the projection.
//
// For heading h the camera looks along v = (-sin h, -cos h); its right is
// r = (-cos h, sin h) and its back b = (sin h, cos h). Camera space: x'
// right, y' up, z' the depth along the view. Screen space: pixels of the
// view's rectangle, x right, y down. The record keeps float and 16.16
// copies of the same quantities side by side; it owns nothing and is
// copied whole by assignment. Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/rect.h"
#include "round/physics/vector.h"

struct Camera {
  Vec3 focus;          // the ground point framed; z the ground height there
  float viewOffsetX;   // eye.x cos h - eye.y sin h
  float eyeHeight;     // absolute height of the eye
  float viewOffsetZ;   // eye.x sin h + eye.y cos h
  float eye[2];
  float focal;         // pixels: screen offset = camera x or y * focal / depth
  float baseDistance;  // 6.9 normal, 3.45 wide
  float eyeDistance;   // eye to focus along the heading: 3 x baseDistance
  int32_t focalFixed, baseDistanceFixed, eyeDistanceFixed;
  int32_t screenCentreX, screenCentreY;  // relative to the view's rectangle; Y is the horizon row
  float screenCentreXf, screenCentreYf;
  int32_t heading;     // binary angle 0..65535
  int32_t sinFixed, cosFixed;
  float sinHeading, cosHeading;
  float sideOffset;    // sideways shift of the eye, yards, positive right
  float heightOffset;  // 0 or below: raises the eye, pulls it back, lifts the horizon
  int32_t viewportWidth, viewportHeight;
  int32_t lodDistance[4];  // 16.16 depths where detail levels 2, 4, 8 begin; the fine-texture limit
  int32_t spriteMinSize;   // smallest object sprite drawn, pixels
  int32_t flagScreenX, flagScreenY;  // where the renderer drew the pin flag; -2048 when not
  uint16_t flagDepth;                // the flag's depth code; 0xfffe when not drawn

  // Wraps the angle into one turn and takes its sine and cosine from the
  // fixed-point table; the eye stays where it is.
  static void SetHeading(Camera* camera, int32_t angle);
  // The eye and the view terms from the focus, heading and eye distance.
  static void Update(Camera* camera);
  static void SetHeadingAndUpdate(Camera* camera, int32_t angle);
  static void Turn(Camera* camera, int32_t delta);
  // Moves the focus along the view (back when negative), keeping its z.
  static void Dolly(Camera* camera, float distance);
  // Looks from the focus toward the point; with exact 0 and the current
  // golfer's ball on the green the heading is turned a little off the line.
  static void FacePoint(Camera* camera, const Vec3& point, int exact);
  // Swings the focus around the centre by delta and faces the centre; the
  // new horizontal radius is the former three-dimensional distance.
  static void OrbitAround(Camera* camera, const Vec3& centre, int32_t delta);
  // Puts the eye itself at the point, looking along the heading.
  static void SetEyePoint(Camera* camera, const Vec3& point);
  // Both 1,000,000.0: side and height drawn from the shared random table.
  static void SetPlacement(Camera* camera, float side, float height);
  // The eye behind the focus by sideOffset and heightOffset; adds to the
  // horizon row, so SetViewport or CentreViewport must come first.
  static void PlaceBehind(Camera* camera);
  static void CentreViewport(Camera* camera);
  // mode 1 normal, 2 wide, 0 wide by the golfer's option or a ball on the
  // green or fringe; scaled: the focal follows the width over 800.
  static void SetViewport(Camera* camera, const Rect& rect, int scaled, int mode);
  static void SetFocal(Camera* camera, float focal, int32_t focalFixed);
  // The view as a network shot tells it to the other machines: its focus
  // and heading, the eye the normal distance behind the focus, no side or
  // height placement (each machine has its golfer's own) and no wide
  // distance. A ball flown through this frame meets the same objects on
  // every machine.
  static Camera ShotFrame(const Camera& view);

  static Vec3 WorldToCamera(const Camera* camera, const Vec3& world);
  // The exact inverse of WorldToCamera.
  static Vec3 CameraToWorld(const Camera* camera, const Vec3& k);
  // (x * focal / z, y * focal / z, z); z must be above 0.
  static Vec3 Perspective(const Camera* camera, const Vec3& k);
  static Vec3 Unperspective(const Camera* camera, const Vec3& s);
  // Rounded to the nearest pixel; (-2000, -2000) for a point at or behind
  // the eye.
  static void CameraToScreen(const Camera* camera, const Vec3& s, int32_t* x, int32_t* y);
  // World to screen; (400, 2000) for a point at or behind the eye.
  static void ProjectToScreen(const Camera* camera, const Vec3& world, int32_t* x, int32_t* y);
  static void ScreenToCentred(const Camera* camera, int32_t x, int32_t y, float* cx, float* cy);
  // Pixel offsets from the centre (not yet divided by depth) and the depth
  // in yards read from the view's 16-bit depth window (rows of pitch bytes),
  // smoothed over the run of equal codes in its column.
  static Vec3 PixelToCamera(const Camera* camera, int32_t x, int32_t y, const uint16_t* depth, int32_t pitch);
};

// The four cameras: the main view, the inset's default, the swapped main
// view (and the animations' second view), the target arc's.
extern Camera gMainCamera, gSecondCamera, gThirdCamera, gArcCamera;
// The cameras being drawn: the full-screen view and the inset window.
extern Camera* gViewCamera;
extern Camera* gInsetCamera;

// The marker SetPlacement takes for "choose at random".
constexpr float kPlacementNotSet = 1000000.0f;
