#include "course/render/water.h"

#include <algorithm>
#include <cstring>

#include "lib/gfx/window.h"

Rect gWaterBox = kEmptyRect;

void DrawWaterReflection(OffscreenBuffer* colour, Window* depth, uint8_t depthMode) {
  (void)colour;
  gWaterBox = kEmptyRect;
  if (!depth || !depth->base || depthMode != 2 || depth->bpp != 16) return;
  Rect box{depth->width, depth->height, -1, -1};
  // Four codes at a time: most rows hold no water at all.
  constexpr uint64_t kWaterBits = 0x0001000100010001ull;
  const int32_t quads = depth->width / 4;
  for (int32_t y = 0; y < depth->height; ++y) {
    const uint8_t* row = depth->base + size_t(y) * size_t(depth->pitch);
    uint64_t any = 0;
    for (int32_t q = 0; q < quads; ++q) {
      uint64_t four;
      std::memcpy(&four, row + size_t(q) * 8, 8);
      any |= four;
    }
    bool wet = (any & kWaterBits) != 0;
    for (int32_t x = quads * 4; x < depth->width && !wet; ++x) wet = (row[size_t(x) * 2] & 1) != 0;
    if (!wet) continue;
    for (int32_t x = 0; x < depth->width; ++x) {
      uint16_t code;
      std::memcpy(&code, row + size_t(x) * 2, 2);
      if (!(code & 1)) continue;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x + 1);
    }
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y + 1);
  }
  if (box.right > box.left) gWaterBox = box;
}

bool IsWaterAnimationDue(uint32_t now) {
  (void)now;
  return false;
}

void UpdateWaterAnimation(uint32_t now) { (void)now; }

namespace {
int gWaterOverlayMode = 0;
}  // namespace

void SetWaterOverlayMode(int mode) { gWaterOverlayMode = mode; }
int GetWaterOverlayMode() { return gWaterOverlayMode; }

// No waves are drawn yet, so there is no ripple to start.
void StartWaterRipple(int32_t x, int32_t y) {
  (void)x;
  (void)y;
}
