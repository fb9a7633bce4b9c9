// The view camera record and the transforms between the world and the
// camera's frame and the screen. Only the least of the camera is here yet:
// its fields, its heading and eye, the two transforms and the projection to
// the screen; viewports and placing it come with the views.
//
// For heading h the camera looks along (-sin h, -cos h); its right is
// (-cos h, sin h). Camera space: x' right, y' up, z' the depth along the view.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

struct Camera {
  Vec3 focus;          // the ground point framed; z the ground height there
  float viewOffsetX;   // eye.x cos h - eye.y sin h
  float eyeHeight;     // absolute height of the eye
  float viewOffsetZ;   // eye.x sin h + eye.y cos h
  float eye[2];
  float focal;         // pixels: screen offset = camera x or y * focal / depth
  float baseDistance;
  float eyeDistance;   // eye to focus along the heading: the pivot distance
  int32_t focalFixed, baseDistanceFixed, eyeDistanceFixed;
  int32_t screenCentreX, screenCentreY;  // relative to the view's rectangle
  float screenCentreXf, screenCentreYf;
  int32_t heading;     // binary angle 0..65535
  int32_t sinFixed, cosFixed;
  float sinHeading, cosHeading;
  float sideOffset, heightOffset;
  int32_t viewportWidth, viewportHeight;

  // Wraps the angle into one turn and takes its sine and cosine from the
  // fixed-point table; the eye stays where it is.
  static void SetHeading(Camera* camera, int32_t angle);
  // The eye and the view terms from the focus, heading and eye distance.
  static void Update(Camera* camera);
  static void SetHeadingAndUpdate(Camera* camera, int32_t angle);
  static Vec3 WorldToCamera(const Camera* camera, const Vec3& world);
  // The exact inverse of WorldToCamera.
  static Vec3 CameraToWorld(const Camera* camera, const Vec3& k);
  // (x * focal / z, y * focal / z, z); z must be above 0.
  static Vec3 Perspective(const Camera* camera, const Vec3& k);
  static Vec3 Unperspective(const Camera* camera, const Vec3& s);
  // Rounded to the nearest pixel; (-2000, -2000) for a point at or behind
  // the eye.
  static void CameraToScreen(const Camera* camera, const Vec3& s, int32_t* x, int32_t* y);
};

// The main view's camera.
extern Camera gMainCamera;
