#include "app/ui/sliding_graphic.h"

#include <algorithm>

#include "app/res/brush.h"
#include "os/time.h"

namespace {
// 20 pixels more for every whole 18 ms since the slide began.
constexpr int32_t kStepPixels = 20;
constexpr uint32_t kStepMs = 18;
}  // namespace

SlidingGraphic::SlidingGraphic(uint32_t flags_, uint16_t id_, const Point* topLeft, Screen* owner_,
                               uint32_t translucent)
    : StaticGraphic(flags_, id_, topLeft, owner_, translucent) {
  rect.left = kSlideStartX;
  rect.right = kSlideStartX + (image ? image->width : 0);
}

SlidingGraphic::SlidingGraphic(uint32_t flags_, uint16_t id_, const Rect* r, int16_t imageIndex, Screen* owner_,
                               uint32_t translucent)
    : StaticGraphic(flags_, id_, r, imageIndex, owner_, translucent) {}

SlidingGraphic::~SlidingGraphic() = default;

// The right edge stays where it was, so each erase also clears the path
// the image has come along. The erase reaches from the nearer of the old
// and the new left edge: a late pass that moves the image farther than it
// is wide leaves nothing of the old picture between the two places, and
// one that puts it right, at the stop, clears where it was.
bool SlidingGraphic::Idle() {
  if (arrived) return true;
  const uint32_t t0 = os::ticks();
  while (!arrived) {
    const int64_t step = int64_t(kStepPixels) * ((os::ticks() - t0) / kStepMs);
    const int32_t left = int32_t(std::max<int64_t>(rect.left - step, stopX));
    rect.left = std::min(rect.left, left);
    Erase(0);
    rect.left = left;
    StaticGraphic::Draw(1);
    if (rect.left <= stopX) arrived = 1;
  }
  return true;
}
