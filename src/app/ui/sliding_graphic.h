// A still image that slides in from the right on its screen's first idle
// tick, faster and faster, until its left edge reaches x = 110, and stays
// there. The whole slide runs inside that one tick.
#pragma once
#include <cstdint>

#include "app/ui/static_graphic.h"

// Where the id form's slide starts, and where every slide ends.
constexpr int32_t kSlideStartX = 650;
constexpr int32_t kSlideStopX = 110;

class SlidingGraphic : public StaticGraphic {
 public:
  int32_t stopX = kSlideStopX;
  uint32_t arrived = 0;

  // The id is the image index; the rectangle starts at x = 650 with the
  // image's width (0 without an image), at the point's y.
  SlidingGraphic(uint32_t flags, uint16_t id, const Point* topLeft, Screen* owner, uint32_t translucent);
  // Slides from the given rectangle's left.
  SlidingGraphic(uint32_t flags, uint16_t id, const Rect* rect, int16_t imageIndex, Screen* owner,
                 uint32_t translucent);
  ~SlidingGraphic() override;

  bool Idle() override;
};
