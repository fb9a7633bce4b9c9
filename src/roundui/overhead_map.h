// The in-round overhead map's picture of the hole. Only the least of it is
// here yet: the hole loader frees the bitmap before the next hole is read,
// the common shapes release it with the round, and the views and the ball
// ask it to draw, which it does not yet.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

class OverheadMapImage {
 public:
  static void FreeBitmap();
  static void Release();
  static void Draw(int32_t flush);
  // A ball starts moving.
  static void Reset();
  static void DrawMarkers(const Vec3& ball);
  static void DrawTransparent();

  int32_t enabled = 1;  // 0 while the view carries a composed overlay
};

extern OverheadMapImage gHoleMap;
