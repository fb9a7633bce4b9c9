// The in-round overhead map's picture of the hole. Only the least of it is
// here yet: the hole loader frees the bitmap before the next hole is read,
// and the common shapes release it with the round.
#pragma once
#include <cstdint>

#include "round/physics/vector.h"

class OverheadMapImage {
 public:
  static void FreeBitmap();
  static void Release();
};

// The in-round overhead map. Only the least of it is here yet: what the
// target arc calls on every change of the aim. There is no map until the
// in-round screen makes one.
class OverheadMap {
 public:
  virtual ~OverheadMap() = default;
  // The aim line from the ball's lie to the predicted landing, redrawn.
  virtual void UpdateAimLine(const Vec3& ball, const Vec3& landing);
  virtual void Draw(int32_t toDisplay);
};

extern OverheadMap* gOverheadMap;
